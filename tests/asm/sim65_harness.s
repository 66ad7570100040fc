; Runs framepoke's speedcode on sim65 and checks every frame it produces.
;
; Built with cl65 -t sim6502 in a directory that holds two generated files:
;
;   sequence.inc   FRAME_SIZE     bytes per frame (after any skipped header)
;                  ROUTINE_COUNT  number of routines in the speedcode
;                  the speedcode's label, set to frame_memory
;                  routine_table  .addr of every routine, in the order they run
;                  frame_names    .addr of ROUTINE_COUNT+1 zero-terminated file
;                                 names: the frame in memory before the first
;                                 routine, then the frame each routine must leave
;   speedcode.asm  framepoke's output
;
; The frames are read from files at run time rather than assembled in, so
; that a 16 KiB frame and its speedcode fit in the 6502's 64 KiB however many
; frames a sequence has.
;
; Without arguments: reads frame 0 into frame_memory, then calls routine 1,
; 2, ... in order and compares frame_memory with the frame that should follow
; each. Exit status 0: every routine left the right frame; 1..ROUTINE_COUNT:
; the first routine whose result differed; 250 and up: a file could not be
; read (see the codes below).
;
; With one argument, a digit k: calls routine k once and exits; with "k-"
; it does the same work but calls no_routine, a bare rts, instead. The cycle
; count of the first run minus that of the second, plus the 6 cycles of
; no_routine's rts, is what routine k costs from its first instruction to its
; rts; the jsr that calls it is not counted. Both runs execute the same
; instructions up to that call and differ only in data, so the harness's own
; cycles, page crossings included, cancel out.

        .setcpu "6502"
        .forceimport initmainargs
        .export  _main
        .import  _open, _read, _close, pushax
        .importzp sp

O_RDONLY          = $01
CHUNK_SIZE        = 256

EXIT_OPEN_FAILED  = 250
EXIT_READ_FAILED  = 251
EXIT_FRAME0_SHORT = 252
EXIT_BAD_ARGUMENT = 253

        .include "sequence.inc"

        .segment "ZEROPAGE"
argv:       .res 2
name:       .res 2
mem_ptr:    .res 2
vectors:    .res 6              ; routine k's address, unused, no_routine's
routine_vector = vectors
measured:   .res 2

        .segment "BSS"
frame_memory:   .res FRAME_SIZE
chunk:          .res CHUNK_SIZE
fd:             .res 2
remaining:      .res 2
got:            .res 2
step:           .res 1

        .segment "CODE"

; cc65's start-up pushes argc, then argv, before it calls main.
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
        bcc     verify

        ldy     #2              ; argv[1]
        lda     (argv),y
        sta     name
        iny
        lda     (argv),y
        sta     name+1
        ldy     #0
        lda     (name),y
        sec
        sbc     #'1'
        cmp     #ROUTINE_COUNT
        bcs     bad_argument
        jsr     find_routine
        lda     #<no_routine
        sta     vectors+4
        lda     #>no_routine
        sta     vectors+5
        iny
        lda     (name),y        ; '-' ($2d) or the terminating 0
        and     #$04            ; index of no_routine's vector, or of routine k's
        tax
        lda     vectors,x       ; zero page, x: the same cycles for either
        sta     measured
        lda     vectors+1,x
        sta     measured+1
        jsr     call_measured
        lda     #0
        tax
        rts

call_measured:
        jmp     (measured)
bad_argument:
        lda     #EXIT_BAD_ARGUMENT
        ldx     #0
        rts

verify:
        lda     #0
        jsr     open_frame
        bcs     exit_with_a
        lda     fd
        ldx     fd+1
        jsr     pushax
        lda     #<frame_memory
        ldx     #>frame_memory
        jsr     pushax
        lda     #<FRAME_SIZE
        ldx     #>FRAME_SIZE
        jsr     _read
        cmp     #<FRAME_SIZE
        bne     frame0_short
        cpx     #>FRAME_SIZE
        bne     frame0_short
        jsr     close_frame

        lda     #1
        sta     step
next_step:
        lda     step
        jsr     call_routine
        lda     step
        jsr     compare_frame
        bcs     exit_with_a
        bvs     routine_failed
        inc     step
        lda     step
        cmp     #ROUTINE_COUNT+1
        bne     next_step
        lda     #0
        tax
        rts

routine_failed:
        lda     step
exit_with_a:
        ldx     #0
        rts
frame0_short:
        lda     #EXIT_FRAME0_SHORT
        ldx     #0
        rts

; Calls routine number A (1-based) of routine_table.
call_routine:
        sec
        sbc     #1
        jsr     find_routine
        jmp     (routine_vector)

; Puts the address of routine number A (0-based) into routine_vector.
find_routine:
        asl
        tax
        lda     routine_table,x
        sta     routine_vector
        lda     routine_table+1,x
        sta     routine_vector+1
        rts

no_routine:
        rts

; Opens frame file number A for reading.
; Returns carry clear and the descriptor in fd, or carry set and an exit code in A.
open_frame:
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
        bne     opened
        cmp     #$ff
        bne     opened
        lda     #EXIT_OPEN_FAILED
        sec
        rts
opened:
        clc
        rts

close_frame:
        lda     fd
        ldx     fd+1
        jmp     _close

; Compares frame_memory with the first FRAME_SIZE bytes of frame file number A.
; Returns carry set and an exit code in A when the file cannot be read;
; otherwise carry clear, and overflow set when the two differ or the file is
; shorter than a frame.
compare_frame:
        jsr     open_frame
        bcc     :+
        clv
        rts
:       lda     #<frame_memory
        sta     mem_ptr
        lda     #>frame_memory
        sta     mem_ptr+1
        lda     #<FRAME_SIZE
        sta     remaining
        lda     #>FRAME_SIZE
        sta     remaining+1

next_chunk:
        lda     fd
        ldx     fd+1
        jsr     pushax
        lda     #<chunk
        ldx     #>chunk
        jsr     pushax
        lda     remaining+1     ; want min(CHUNK_SIZE, remaining)
        beq     :+
        lda     #<CHUNK_SIZE
        ldx     #>CHUNK_SIZE
        jmp     :++
:       lda     remaining
        ldx     #0
:       jsr     _read
        sta     got
        stx     got+1
        cpx     #$ff            ; -1: read error
        bne     :+
        jsr     close_frame
        lda     #EXIT_READ_FAILED
        sec
        rts
:       ora     got+1           ; 0: the file ended before the frame did
        beq     differs

        ldy     #0              ; got is 1..256; 256 wraps y back to 0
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

        .segment "CODE"
        .include "speedcode.asm"
speedcode_end:
