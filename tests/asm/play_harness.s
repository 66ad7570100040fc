; Runs framepoke-play's player on sim65, the way a program calls it once per
; video frame, so that what is checked is what the 6502 does.
;
; Built with cl65 -t sim6502 -C play.cfg in a folder that holds:
;
;   play.inc   CALLS         calls of play in a check run (two loops)
;   ranges.inc .word START, SIZE for each buffer the routines store into, in
;              address order: only these are loaded and dumped, so that code
;              the layout puts between two buffers is neither overwritten
;              nor compared
;   play.s     framepoke-play --syntax=ca65 --segment=PLAY output, which
;              play.cfg places at $4000: a module of its own, assembled
;              alone and linked with this one, which imports its player
;   init.bin   every buffer's first frame, one after the other
;
; play.inc may also define KEEP_REGISTERS, for a player made with
; --keep-registers: the check then calls play with A, X and Y set to values
; that change from call to call, and exits with status 253 when one of
; them comes back changed.
;
; Without arguments (the check): reads init.bin into the buffers, calls
; play_init, then play CALLS times, and after each call writes the carry
; (one byte, 0 or 1) and every buffer to dump.bin, which the test compares
; with the frames. Exit status 0, or 250 and up when a file fails.
;
; With one argument of three digits, NNN (1 to 255): calls play_init, then
; play NNN times in a loop of constant cycles, and exits. Between the runs
; for NNN and NNN-1 only the NNN-th call and one pass of the loop (dec 6,
; bne taken 3) differ, so sim65's counts (-c) give each call's cycles.

        .setcpu "6502"
        .forceimport initmainargs
        .export  _main
        .import  _open, _read, _write, _close, _exit, pushax
        .import  play_init, play
        .importzp sp

O_RDONLY          = $01
O_WRONLY_CREATE   = $02 | $10 | $20   ; O_WRONLY | O_CREAT | O_TRUNC

EXIT_OPEN_FAILED  = 250
EXIT_READ_FAILED  = 251
EXIT_WRITE_FAILED = 252
EXIT_REGISTER_CHANGED = 253

        .include "play.inc"

        .segment "ZEROPAGE"
argv:       .res 2
name:       .res 2

        .segment "BSS"
fd:         .res 2
count:      .res 2
loops:      .res 1
carry:      .res 1
digit:      .res 1
times4:     .res 1
times32:    .res 1
kept_x:     .res 1
kept_y:     .res 1
range:      .res 1
writing:    .res 1

        .segment "RODATA"
ranges:
        .include "ranges.inc"
ranges_end:

        .segment "CODE"

_main:
        ldy     #0
        lda     (sp),y
        sta     argv
        iny
        lda     (sp),y
        sta     argv+1
        iny
        lda     (sp),y          ; argc, low byte
        cmp     #2
        bcs     timed
        jmp     check

; NNN = 100 * d0 + 10 * d1 + d2, worked out in shifts and adds only, so
; that every NNN takes the same cycles.
timed:
        ldy     #2
        lda     (argv),y
        sta     name
        iny
        lda     (argv),y
        sta     name+1
        ldy     #0
        lda     (name),y
        sec
        sbc     #'0'
        asl
        asl
        sta     times4
        asl
        asl
        asl
        sta     times32
        asl
        clc
        adc     times32
        clc
        adc     times4
        sta     loops           ; 100 * d0
        iny
        lda     (name),y
        sec
        sbc     #'0'
        asl
        sta     digit           ; 2 * d1
        asl
        asl
        clc
        adc     digit
        clc
        adc     loops
        sta     loops           ; + 10 * d1
        iny
        lda     (name),y
        sec
        sbc     #'0'
        clc
        adc     loops
        sta     loops           ; + d2
        jsr     play_init
timed_call:
        jsr     play
        dec     loops
        bne     timed_call
        lda     #0
        tax
        rts

check:
        lda     #<init_name
        ldx     #>init_name
        ldy     #O_RDONLY
        jsr     open_file
        bcc     :+
        jmp     exit_with_a
:       lda     #0
        jsr     every_range
        bcs     read_failed
        jsr     close_file

        lda     #<dump_name
        ldx     #>dump_name
        ldy     #O_WRONLY_CREATE
        jsr     open_file
        bcs     exit_with_a
        lda     #<CALLS
        sta     count
        lda     #>CALLS
        sta     count+1
        jsr     play_init
next_call:
        jsr     call_play
        lda     #0
        rol
        sta     carry
        lda     #<carry
        ldx     #>carry
        jsr     push_buffer
        lda     #1
        ldx     #0
        jsr     _write
        cmp     #1
        bne     write_failed
        lda     #1
        jsr     every_range
        bcs     write_failed
        lda     count
        bne     :+
        dec     count+1
:       dec     count
        lda     count
        ora     count+1
        bne     next_call
        jsr     close_file
        lda     #0
        tax
        rts

read_failed:
        lda     #EXIT_READ_FAILED
        bne     exit_with_a
write_failed:
        lda     #EXIT_WRITE_FAILED
exit_with_a:
        ldx     #0
        rts

; Calls play; with KEEP_REGISTERS, with A, X and Y set from count, ending
; the program when one comes back changed. Returns play's carry.
call_play:
.ifdef KEEP_REGISTERS
        lda     count
        eor     #$a5
        sta     kept_x
        eor     #$ff
        sta     kept_y
        ldx     kept_x
        ldy     kept_y
        lda     count
        jsr     play
        php
        cmp     count
        bne     register_changed
        cpx     kept_x
        bne     register_changed
        cpy     kept_y
        bne     register_changed
        plp
        rts
register_changed:
        lda     #EXIT_REGISTER_CHANGED
        ldx     #0
        jmp     _exit
.else
        jmp     play
.endif

; Reads (A = 0) or writes (A = 1) every buffer of ranges.inc through fd, in
; its order. Returns carry clear, or carry set when one came short.
every_range:
        sta     writing
        lda     #0
        sta     range
@next:  ldy     range
        lda     ranges,y
        ldx     ranges+1,y
        jsr     push_buffer
        ldy     range
        lda     ranges+2,y
        ldx     ranges+3,y
        ldy     writing
        bne     @write
        jsr     _read
        jmp     @done
@write: jsr     _write
@done:  ldy     range
        cmp     ranges+2,y
        bne     @short
        txa
        cmp     ranges+3,y
        bne     @short
        lda     range
        clc
        adc     #4
        sta     range
        cmp     #<(ranges_end - ranges)
        bne     @next
        clc
        rts
@short: sec
        rts

; Pushes fd and the buffer at A/X, the first two arguments of _write.
push_buffer:
        pha
        txa
        pha
        lda     fd
        ldx     fd+1
        jsr     pushax
        pla
        tax
        pla
        jmp     pushax

; Opens the file named at A/X with the flags in Y. Returns carry clear and
; the descriptor in fd, or carry set and an exit code in A.
open_file:
        sty     digit
        jsr     pushax
        lda     digit
        ldx     #0
        jsr     pushax
        lda     #<$1b6          ; rw-rw-rw-, less the umask
        ldx     #>$1b6
        jsr     pushax
        ldy     #6              ; open() is variadic: bytes of arguments pushed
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

close_file:
        lda     fd
        ldx     fd+1
        jmp     _close

init_name:  .asciiz "init.bin"
dump_name:  .asciiz "dump.bin"
