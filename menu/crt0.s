; Start-up code of the menu program. It maps exactly the two banks the menu
; has (bank 0 at $E000, bank 1 at $8000), sets up the C runtime and calls
; main. It lives in bank 0 below $F800, clear of the game table.

        .setcpu "huc6280"

        .export         __STARTUP__ : absolute = 1
        .export         _exit
        .export         initmainargs
        .import         initlib, donelib, zerobss, push0, _main
        .import         vdc_init, IRQStub
        .import         __MAIN_START__, __MAIN_SIZE__
        .import         __DATA_LOAD__, __DATA_RUN__, __DATA_SIZE__
        .importzp       sp

TIMER_CTRL  = $0C01
IRQ_MASK    = $1402
IRQ_STATUS  = $1403

.segment "STARTUP"

start:
        sei
        csh                             ; 7.16 MHz
        cld
        ldx     #$FF
        txs
        lda     #$FF
        tam     #%00000001              ; MPR0: $0000-$1FFF = I/O
        lda     #$F8
        tam     #%00000010              ; MPR1: $2000-$3FFF = work RAM
        lda     #$01
        tam     #%00010000              ; MPR4: $8000-$9FFF = bank 1

        stz     $2000                   ; clear work RAM
        tii     $2000, $2001, $1FFF

        stz     TIMER_CTRL
        lda     #$07
        sta     IRQ_MASK                ; all interrupts masked
        stz     IRQ_STATUS

        jsr     vdc_init
        lda     #$05
        sta     IRQ_MASK                ; video interrupt (IRQ1) on

        jsr     zerobss
        lda     #<__DATA_SIZE__
        ora     #>__DATA_SIZE__
        beq     @nodata                 ; tii with length 0 would copy 64 KiB
        tii     __DATA_LOAD__, __DATA_RUN__, __DATA_SIZE__
@nodata:
        lda     #<(__MAIN_START__ + __MAIN_SIZE__)
        sta     sp
        lda     #>(__MAIN_START__ + __MAIN_SIZE__)
        sta     sp + 1

        jsr     initlib
        cli

        jsr     push0                   ; argc
        jsr     push0                   ; argv
        ldy     #4
        jsr     _main
_exit:
        jsr     donelib
        jmp     start

initmainargs:
        rts

.segment "VECTORS"
        .word   IRQStub                 ; $FFF6 IRQ2 / BRK
        .word   IRQStub                 ; $FFF8 IRQ1 (video)
        .word   IRQStub                 ; $FFFA timer
        .word   nmi_rti                 ; $FFFC NMI
        .word   start                   ; $FFFE reset

.segment "STARTUP"
nmi_rti:
        rti
