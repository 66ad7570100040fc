; Checks the example's player on the 6502 simulator sim65 (make check): puts
; the first frames in place, calls play_init, then play call after call as a
; program does once per video frame, and after every call that sets the
; carry (a step completed) compares the memory with the next frame of every
; animation, through two loops. A template for your own frames: list them
; in check.inc, and make check_play.s with framepoke-play --syntax=ca65
; --segment=PLAY, as the Makefile does.
;
; Exit status 0: every step left the next frames. 1 and up: the first step
; (counted over both loops) after which the memory differed. 250 and up: a
; frame file could not be read.

        .setcpu "6502"
        .forceimport initmainargs
        .export  _main
        .import  _open, _read, _close, pushax

O_RDONLY          = $01
EXIT_OPEN_FAILED  = 250
EXIT_READ_FAILED  = 251

        .include "check.inc"

        .segment "ZEROPAGE"
mem_ptr:    .res 2

        .segment "BSS"
chunk:      .res 256
fd:         .res 2
remaining:  .res 2
got:        .res 2
region:     .res 1
frame:      .res 1
steps:      .res 1

        .segment "CODE"

_main:
        lda     #0
        sta     frame
        sta     region
load_first:
        jsr     open_frame
        bcs     exit_with_a
        jsr     point_at_region
        lda     fd
        ldx     fd+1
        jsr     pushax
        lda     mem_ptr
        ldx     mem_ptr+1
        jsr     pushax
        lda     remaining
        ldx     remaining+1
        jsr     _read
        cmp     remaining
        bne     read_failed
        cpx     remaining+1
        bne     read_failed
        jsr     close_frame
        inc     region
        lda     region
        cmp     #REGIONS
        bne     load_first

        jsr     play_init
        lda     #0
        sta     steps
next_call:
        jsr     play
        bcc     next_call       ; more parts of this step follow
        inc     steps
        inc     frame
        lda     frame
        cmp     #FRAMES
        bne     :+
        lda     #0
        sta     frame
:       lda     #0
        sta     region
next_region:
        jsr     compare_region
        bcs     exit_with_a
        bvs     step_failed
        inc     region
        lda     region
        cmp     #REGIONS
        bne     next_region
        lda     steps
        cmp     #2 * FRAMES
        bne     next_call
        lda     #0
        tax
        rts

step_failed:
        lda     steps
exit_with_a:
        ldx     #0
        rts
read_failed:
        lda     #EXIT_READ_FAILED
        ldx     #0
        rts

; mem_ptr and remaining: the address and size of region `region`.
point_at_region:
        lda     region
        asl
        tax
        lda     region_address,x
        sta     mem_ptr
        lda     region_address+1,x
        sta     mem_ptr+1
        lda     region_size,x
        sta     remaining
        lda     region_size+1,x
        sta     remaining+1
        rts

; Opens frame `frame` of region `region` for reading. Returns carry clear
; and the descriptor in fd, or carry set and an exit code in A.
open_frame:
        lda     #0
        ldx     region
:       cpx     #0
        beq     :+
        clc
        adc     #FRAMES
        dex
        jmp     :-
:       clc
        adc     frame           ; region * FRAMES + frame
        asl
        tax
        lda     frame_names,x
        pha
        lda     frame_names+1,x
        tax
        pla
        jsr     pushax
        lda     #<O_RDONLY
        ldx     #>O_RDONLY
        jsr     pushax
        ldy     #4              ; open() is variadic: bytes of arguments pushed
        jsr     _open
        sta     fd
        stx     fd+1
        cpx     #$ff
        bne     :+
        cmp     #$ff
        bne     :+
        lda     #EXIT_OPEN_FAILED
        sec
        rts
:       clc
        rts

close_frame:
        lda     fd
        ldx     fd+1
        jmp     _close

; Compares region `region` with frame `frame` of its file. Returns carry
; set and an exit code in A when the file cannot be read; otherwise carry
; clear, and overflow set when they differ.
compare_region:
        jsr     open_frame
        bcc     :+
        clv
        rts
:       jsr     point_at_region
next_chunk:
        lda     fd
        ldx     fd+1
        jsr     pushax
        lda     #<chunk
        ldx     #>chunk
        jsr     pushax
        lda     remaining+1     ; min(256, remaining)
        beq     :+
        lda     #0
        ldx     #1
        jmp     :++
:       lda     remaining
        ldx     #0
:       jsr     _read
        sta     got
        stx     got+1
        ora     got+1
        beq     differs         ; the file is shorter than the region
        lda     got+1
        cmp     #$ff
        beq     differs
        ldy     #0
compare_byte:
        lda     chunk,y
        cmp     (mem_ptr),y
        bne     differs
        iny
        cpy     got
        bne     compare_byte
        clc
        lda     mem_ptr
        adc     got
        sta     mem_ptr
        lda     mem_ptr+1
        adc     got+1
        sta     mem_ptr+1
        sec
        lda     remaining
        sbc     got
        sta     remaining
        lda     remaining+1
        sbc     got+1
        sta     remaining+1
        ora     remaining
        bne     next_chunk
        jsr     close_frame
        clc
        clv
        rts
differs:
        jsr     close_frame
        clc
        bit     overflow_set    ; sets V
        rts
overflow_set:
        .byte   $40

        .include "check_play.s"
