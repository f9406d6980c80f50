/* The same ROWS x 4 text cells through libxlsxwriter in its normal (in-memory) mode, or with
 * "constant" as third argument in its constant_memory mode (rows streamed to a temporary file). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xlsxwriter.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: excel_bench_xlsxwriter OUTPUT.xlsx [ROWS] [constant]\n");
        return 2;
    }
    /* ROWS defaults to one million; atol returns 0 for text that is not a number, and then the
       loop writes no cells. */
    const long rows = argc > 2 ? atol(argv[2]) : 1000000;
    struct timespec start, filled, saved;
    /* The clock starts before the workbook is created, so its setup counts toward the fill time. */
    clock_gettime(CLOCK_MONOTONIC, &start);
    const int constant = argc > 3 && strcmp(argv[3], "constant") == 0;
    /* Zero-initialising leaves every other option at the library's default. */
    lxw_workbook_options options = {0};
    options.constant_memory = constant ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(argv[1], &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, NULL);
    char buf[64];
    for (long r = 0; r < rows; ++r)
        for (int c = 0; c < 4; ++c) {
            /* Rows are indexed from 0 but the text numbers them from 1, so the cells match the
               other bench's "text r/c" texts. */
            snprintf(buf, sizeof buf, "text %ld/%d", r + 1, c);
            worksheet_write_string(ws, (lxw_row_t)r, (lxw_col_t)c, buf, NULL);
        }
    clock_gettime(CLOCK_MONOTONIC, &filled);
    /* The library assembles and writes the file at workbook_close, which also frees the workbook,
       so this interval is the save time. */
    if (workbook_close(wb) != LXW_NO_ERROR) return 1;
    clock_gettime(CLOCK_MONOTONIC, &saved);
    double fill = (filled.tv_sec - start.tv_sec) + (filled.tv_nsec - start.tv_nsec) / 1e9;
    double total = (saved.tv_sec - start.tv_sec) + (saved.tv_nsec - start.tv_nsec) / 1e9;
    printf("%s: %ld cells in %.2f s (fill %.2f s, save %.2f s): %.0f cells/s\n",
           constant ? "libxlsxwriter constant_memory" : "libxlsxwriter", rows * 4, total, fill,
           total - fill, rows * 4 / total);
    return 0;
}
