# Start-up of a DOS .COM: CS = DS = ES = SS = the PSP, loaded at offset 100h, no runtime at all.
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
# Only 8086 instructions until the processor is known: FLAGS bits 12 to 15 are always set on the
# 8086, 8088 and 80186 and always clear on the 80286 in real mode; a 386 lets them change. The test
# loads made-up flags, so DOS's are put back after it: with IF clear the PC's clock and keyboard stop.
        pushf
        pushf
        popw    %ax
        andw    $0x0FFF, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      1f
        orw     $0xF000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        testw   $0xF000, %ax
        jnz     2f
1:      popf
        movw    $needs386, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C00 + NEEDS_386_STATUS, %ax
        int     $0x21
2:      popf
# DOS gives the parent back the INT 23h handler saved at PSP:0Eh as the program ends. A shell that
# saved one that only answers "end the current process" (STC, RETF: FreeCOM's while it runs a
# program) ends itself on a break in the instant before it puts its own back, and a permanent
# FreeCOM then halts the PC. The BIOS's IRET at F000:FF53 goes on instead; any other handler stays.
        lesw    0x0E, %bx
        cmpw    $0xCBF9, %es:(%bx)
        jne     3f
        movw    $0xF000, %ax
        movw    %ax, %es
        movw    $0xFF53, %bx
        cmpb    $0xCF, %es:(%bx)
        jne     3f
        movw    %bx, 0x0E
        movw    %ax, 0x10
3:      pushw   %ds                # the compiled code and the stores below need ES = DS
        popw    %es
        movzwl  %sp, %esp          # the compiled code addresses the stack through ESP
        cld
        movw    $__bss_start, %di  # DOS does not clear the memory behind the image
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   DosMain            # never returns

needs386:
        .ascii  "Needs an 80386 or later\r\n$"

# INT 23h, the break request: DOS issues it inside one of our INT 21h calls, on our own stack,
# with our registers. Returning with IRET makes DOS repeat the call, which it does only when the
# frame waits for a write of held output, or the program's own end has begun (the call is then its
# end, or its error line); otherwise the frame ends the run from here.
        .text
        .globl  BreakHandler
BreakHandler:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %cs
        popw    %ds
        pushw   %cs
        popw    %es
        movzwl  %sp, %esp
        cld
        calll   DosBreakRequest
        popw    %es
        popw    %ds
        popal
        iret

# INT 24h, a critical device error: note the device's error code, then fail the DOS call where
# DOS allows it (AH bit 3), else ignore the error; either way the write reports it once it returns.
        .globl  CriticalErrorHandler
CriticalErrorHandler:
        movb    $1, %cs:criticalErrorSeen
        xchgw   %ax, %di           # the low byte of DI is the device's error code
        movb    %al, %cs:criticalErrorCode
        xchgw   %ax, %di           # DI and AH as they were: every register but AL is kept
        movb    $3, %al            # fail
        testb   $0x08, %ah
        jnz     3f
        movb    $0, %al            # ignore
3:      iret
