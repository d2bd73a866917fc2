# Start-up of a DOS .COM: CS = DS = ES = SS = the PSP, loaded at offset 100h, no runtime at all.
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        movzwl  %sp, %esp          # the compiled code addresses the stack through ESP
        cld
        movw    $__bss_start, %di  # DOS does not clear the memory behind the image
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        fninit
        calll   DosMain            # never returns

# INT 23h, the break request: DOS calls it on our own stack, inside one of our DOS calls.
        .text
        .globl  BreakHandler
BreakHandler:
        pushw   %cs
        popw    %ds
        pushw   %cs
        popw    %es
        movzwl  %sp, %esp
        cld
        calll   OnBreak            # passes held output on and ends with status 255

# INT 24h, a critical device error: note the device's error code, then fail the DOS call.
        .globl  CriticalErrorHandler
CriticalErrorHandler:
        pushw   %ds
        pushw   %cs
        popw    %ds
        movw    %di, %ax
        movb    %al, criticalErrorCode
        movb    $1, criticalErrorSeen
        popw    %ds
        movb    $3, %al
        iret
