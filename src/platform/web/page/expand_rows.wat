;; Turns the first screen's rows, as its PNG holds them, into RGBA pixels for the canvas: a loop
;; this long would run in the page's interpreter before it warmed up. The page puts the rows in
;; this module's memory, and at address 0 a table of what each byte of a row becomes (256
;; entries of two RGBA words: its high four bits' colour, then its low four bits').
(module
  (memory (export "memory") 1)
  ;; `rows` rows of `rowBytes` bytes at `src`, each a filter byte and then two pixels a byte,
  ;; become the pixels at `dst`, row after row.
  (func (export "expand") (param $src i32) (param $rows i32) (param $rowBytes i32) (param $dst i32)
    (local $rowEnd i32)
    (loop $row
      (local.set $rowEnd (i32.add (local.get $src) (local.get $rowBytes)))
      (local.set $src (i32.add (local.get $src) (i32.const 1)))  ;; past the filter byte
      (loop $byte
        (i64.store (local.get $dst)
                   (i64.load (i32.shl (i32.load8_u (local.get $src)) (i32.const 3))))
        (local.set $dst (i32.add (local.get $dst) (i32.const 8)))
        (br_if $byte (i32.lt_u (local.tee $src (i32.add (local.get $src) (i32.const 1)))
                               (local.get $rowEnd))))
      (br_if $row (local.tee $rows (i32.sub (local.get $rows) (i32.const 1)))))))
