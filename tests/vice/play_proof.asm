; Runs framepoke-play's player on a C64 (VICE's x64sc, tests/vice), the way
; a program calls it once per video frame, so that what is checked is what
; the C64 does, its VIC-II's stolen cycles included.
;
; Assembled with acme -f cbm in a folder that holds:
;
;   play.asm   framepoke-play's output (ACME syntax) with its --org
;   proof.inc  CALLS, the calls of one loop of the animation;
;              proof_files: per file three words, its label, the address of
;              its first frame and the frame's size, up to proof_files_end;
;              proof_raster_lines: words, each a raster line that one
;              more loop of calls starts on, up to proof_raster_lines_end;
;              and the first frames themselves. It is placed after
;              play.asm, so its frames lie above the routines.
;
; Started at proof_start by the monitor (g), with nothing of the KERNAL's
; set up. It copies every first frame into place, calls play_init, then
; makes 3 * CALLS calls of play: two loops of the animation started on
; raster line PROOF_QUIET_LINE, outside the display window, then one loop
; started on line PROOF_BUSY_LINE, inside it, where badlines take cycles,
; then one loop started on each line of proof_raster_lines.
; Each call is timed with CIA 1's timer A, started just before jsr play and
; stopped just after it; the timer's own cycles are measured once, started
; and stopped with nothing between.
;
; After each call the program passes proof_stepped with
;   proof_overhead  (2 bytes) the timer's own cycles
;   proof_line      (2 bytes) the raster line the call started on
;   proof_cycles    (2 bytes) the call's cycles, the timer's own included
;   proof_carry     (1 byte)  play's carry, 0 or 1
;   proof_end_line  (2 bytes) the raster line read just after the call:
;                             $d012 in the 8th cycle after play's rts
;                             ends (sty 4, then ldx's read), and bit 7 of
;                             $d011 4 cycles later as bit 8
; The test's second checkpoint, at proof_jsr, logs where jsr play begins:
; its raster line and the cycle in that line.
; where the test's monitor checkpoint logs them and the memory of every
; file's label. At the end it writes 0 to the debug cartridge ($d7ff),
; which ends VICE with status 0.

PROOF_QUIET_LINE = 251
PROOF_BUSY_LINE  = 60

proof_end_line = $f5
proof_overhead = $f7
proof_line     = $f9
proof_cycles   = $fb
proof_carry    = $fd
proof_count    = $fe

proof_from     = $02
proof_to       = $04
proof_left     = $06

CIA1_TIMER_A   = $dc04
CIA1_CONTROL_A = $dc0e
TIMER_START    = $11            ; start, continuous, the latch loaded first
TIMER_STOP     = $00

        * = $0810
proof_start:
        sei
        cld
        ldx #$ff
        txs
        lda #$37                ; BASIC, I/O and the KERNAL, as after a reset;
        sta $01                 ; the port before its direction, which
        lda #$2f                ; would otherwise show the port's zeros:
        sta $00                 ; all RAM
        lda #$7f                ; no CIA or VIC-II interrupts
        sta $dc0d
        sta $dd0d
        lda $dc0d
        lda $dd0d
        lda #0
        sta $d01a
        sta $d015               ; no sprites: they would take cycles too
        sta $d020
        sta $d021
        ; The text screen as the KERNAL sets it up: display on, 25 rows,
        ; vertical scroll 3, so the badlines are those of a C64 showing text.
        lda #$1b
        sta $d011
        lda #$c8
        sta $d016
        lda #$15
        sta $d018
        lda #$03                ; VIC-II bank 0
        sta $dd02
        sta $dd00

        ldx #0
proof_next_file:
        lda proof_files,x
        sta proof_to
        lda proof_files+1,x
        sta proof_to+1
        lda proof_files+2,x
        sta proof_from
        lda proof_files+3,x
        sta proof_from+1
        lda proof_files+4,x
        sta proof_left
        lda proof_files+5,x
        sta proof_left+1
        jsr proof_copy
        txa
        clc
        adc #6
        tax
        cpx #proof_files_end - proof_files
        bne proof_next_file

        lda #$ff                ; the timer counts down from $ffff
        sta CIA1_TIMER_A
        sta CIA1_TIMER_A+1
        ldx #TIMER_START
        ldy #TIMER_STOP
        stx CIA1_CONTROL_A
        sty CIA1_CONTROL_A
        jsr proof_elapsed
        lda proof_cycles
        sta proof_overhead
        lda proof_cycles+1
        sta proof_overhead+1

        jsr play_init
        lda #<PROOF_QUIET_LINE
        sta proof_line
        lda #>PROOF_QUIET_LINE
        sta proof_line+1
        lda #2 * CALLS
        jsr proof_calls
        lda #<PROOF_BUSY_LINE
        sta proof_line
        lda #>PROOF_BUSY_LINE
        sta proof_line+1
        lda #CALLS
        jsr proof_calls
        ldx #0
proof_next_line:
        cpx #proof_raster_lines_end - proof_raster_lines
        beq proof_lines_done
        lda proof_raster_lines,x
        sta proof_line
        lda proof_raster_lines+1,x
        sta proof_line+1
        txa
        pha
        lda #CALLS
        jsr proof_calls
        pla
        tax
        inx
        inx
        jmp proof_next_line
proof_lines_done:
        lda #0
        sta $d7ff
proof_end:
        jmp proof_end

; A calls of play, each started on raster line proof_line.
proof_calls:
        sta proof_count
proof_call:
        ldx #TIMER_START
        ldy #TIMER_STOP
        lda proof_line+1        ; bit 8 of the line, as $d011 holds it
        beq proof_wait_low
proof_wait_high:
        lda $d012
        cmp proof_line
        bne proof_wait_high
        bit $d011
        bpl proof_wait_high
        bmi proof_timed
proof_wait_low:
        lda $d012
        cmp proof_line
        bne proof_wait_low
        bit $d011
        bmi proof_wait_low
proof_timed:
        stx CIA1_CONTROL_A
proof_jsr:
        jsr play
        sty CIA1_CONTROL_A
        ldx $d012               ; neither load touches play's carry
        lda $d011
        stx proof_end_line
        tay
        lda #0
        rol
        sta proof_carry
        tya
        asl                     ; bit 7 of $d011: bit 8 of the line
        lda #0
        rol
        sta proof_end_line+1
        jsr proof_elapsed
proof_stepped:
        nop
        dec proof_count
        bne proof_call
        rts

; proof_cycles = $ffff - the stopped timer.
proof_elapsed:
        lda #$ff
        sec
        sbc CIA1_TIMER_A
        sta proof_cycles
        lda #$ff
        sbc CIA1_TIMER_A+1
        sta proof_cycles+1
        rts

; Copies proof_left bytes from proof_from on to proof_to on; keeps X.
proof_copy:
        ldy #0
proof_copy_byte:
        lda proof_left
        ora proof_left+1
        beq proof_copied
        lda (proof_from),y
        sta (proof_to),y
        inc proof_from
        bne proof_from_kept
        inc proof_from+1
proof_from_kept:
        inc proof_to
        bne proof_to_kept
        inc proof_to+1
proof_to_kept:
        lda proof_left
        bne proof_low_left
        dec proof_left+1
proof_low_left:
        dec proof_left
        jmp proof_copy_byte
proof_copied:
        rts

        !source "play.asm"
        !source "proof.inc"
