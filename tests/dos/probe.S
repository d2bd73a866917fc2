# PROBE.COM: takes the DOS model's INT 23h and INT 24h return paths one by one, or shows how the
# model started it, and writes what it sees, so that a fault of the model shows as a wrong byte.
# 8086 instructions only, but in two of the careless handlers below and where it shows the 32-bit
# registers. The model's test injects, write by write (counted from 0):
#   0 "1"  INT 23h at entry, the handler returns with IRET: the call is made again
#   1 "2"  INT 23h at entry, CLC and RETF: made again
#   2 "3"  INT 24h, fail allowed, answered fail              -> 3 "F" (CF set, AX 53h)
#   4 "4"  INT 24h, ignore allowed, answered ignore          -> 5 "C" (CF clear)
#   6 "5"  INT 24h, only fail allowed, answered ignore       -> 7 "F" (turned into fail)
#   8 "6"  INT 24h, retry allowed, answered retry, then fine -> 9 "C"
#  10 "78" INT 23h after the first byte on the console, IRET: the whole call again, "778"
#  11 "9"  INT 23h at entry, STC and RETF: the program is ended there
# so the model must show "12FCF6C778", then an end by the break. Status 1 means it went on. An INT 24h
# that comes with the probe's own DS, not DOS's, is answered with abort: the run ends after "12".
# The first byte of the command tail picks a careless handler, whose slip the model must report:
#   D  the INT 24h handler notes the error through the DS that DOS gave it
#   E  the INT 24h handler returns with the upper half of EDI changed
#   F  the INT 23h handler returns with FS changed
# or, with S, the start as the model made it: EAX, EBX, ECX, EDX, ESI, EDI, EBP, ESP, FS, GS and
# FLAGS as they came, then the first byte behind the image, 39 bytes in one write.
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        pushf                      # before CMP changes them
        cmpb    $'S', 0x81
        je      showStart
        popf
        movw    $0x2523, %ax
        movw    $onBreak, %dx
        int     $0x21
        movw    $0x2524, %ax
        movw    $onCriticalError, %dx
        int     $0x21
        movw    $one, %dx
        call    writeOne
        movw    $two, %dx
        call    writeOne
        movw    $three, %dx
        call    writeOneAndResult
        movw    $four, %dx
        call    writeOneAndResult
        movw    $five, %dx
        call    writeOneAndResult
        movw    $six, %dx
        call    writeOneAndResult
        movw    $sevenEight, %dx
        movw    $2, %cx
        call    write
        movw    $nine, %dx
        call    writeOne
        movw    $0x4C01, %ax
        int     $0x21

showStart:
        popw    startFlags
        movl    %eax, start
        movl    %ebx, start + 4
        movl    %ecx, start + 8
        movl    %edx, start + 12
        movl    %esi, start + 16
        movl    %edi, start + 20
        movl    %ebp, start + 24
        movl    %esp, start + 28
        movw    %fs, start + 32
        movw    %gs, start + 34
        movb    behind, %al
        movb    %al, startBehind
        movw    $start, %dx
        movw    $39, %cx
        call    write
        movw    $0x4C00, %ax
        int     $0x21

writeOne:
        movw    $1, %cx
write:
        movw    $0x4000, %ax
        movw    $1, %bx
        int     $0x21
        ret

# The write, then "F" for CF set with AX 53h, "C" for CF clear, "?" for anything else.
writeOneAndResult:
        call    writeOne
        movw    $clear, %dx
        jnc     1f
        movw    $failed, %dx
        cmpw    $0x53, %ax
        je      1f
        movw    $other, %dx
1:      jmp     writeOne

onBreak:
        pushw   %bx
        movw    breaks, %bx
        incw    breaks
        shlw    $1, %bx
        jmp     *breakReturns(%bx)
returnWithIret:
        popw    %bx
        cmpb    $'F', 0x81
        jne     1f
        pushw   %ds
        popw    %fs
1:      iret
returnClear:
        popw    %bx
        clc
        lret
returnSet:
        popw    %bx
        stc
        lret

onCriticalError:
        cmpb    $'D', %cs:0x81
        jne     1f
        movb    $1, noted          # careless: DS is DOS's here
1:      pushw   %bx
        pushw   %ds
        movw    %ds, %bx
        pushw   %cs
        popw    %ds
        movw    %bx, givenDs
        movw    %cs, %bx
        movb    $2, %al            # abort
        cmpw    %bx, givenDs
        je      2f
        movw    criticalErrors, %bx
        incw    criticalErrors
        movb    answers(%bx), %al
        cmpb    $'E', 0x81
        jne     2f
        addl    $0x10000, %edi
2:      popw    %ds
        popw    %bx
        iret

breakReturns:   .word returnWithIret, returnClear, returnWithIret, returnSet
answers:        .byte 3, 0, 0, 1
breaks:         .word 0
criticalErrors: .word 0
givenDs:        .word 0
noted:          .byte 0
one:            .ascii "1"
two:            .ascii "2"
three:          .ascii "3"
four:           .ascii "4"
five:           .ascii "5"
six:            .ascii "6"
sevenEight:     .ascii "78"
nine:           .ascii "9"
clear:          .ascii "C"
failed:         .ascii "F"
other:          .ascii "?"
start:          .skip 36
startFlags:     .skip 2
startBehind:    .skip 1

        .bss
behind:         .skip 1
