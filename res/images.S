// The grid bitmap and the application icon, embedded as they are on disk.
// QP_GRID_BMP and QP_ICON_ICO are the files' absolute paths, given by the build
// so that the assembler finds them from any build folder; the build also
// reassembles this file when either picture changes.

    .section .rodata

    .globl qp_res_grid129_begin
    .globl qp_res_grid129_end
    .balign 16
qp_res_grid129_begin:
    .incbin QP_GRID_BMP
qp_res_grid129_end:

    .globl qp_res_icon128_begin
    .globl qp_res_icon128_end
    .balign 16
qp_res_icon128_begin:
    .incbin QP_ICON_ICO
qp_res_icon128_end:

// No executable stack.
    .section .note.GNU-stack, "", %progbits
