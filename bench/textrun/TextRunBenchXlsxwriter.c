/* The cells a text run writes for DATA/src and DATA/com, through libxlsxwriter:
 * a results list and one detail sheet per pair, its rows taken from DATA/plan.
 * With "constant" as third argument, in libxlsxwriter's constant_memory mode (each
 * sheet's rows streamed to a temporary file as they are written). */
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xlsxwriter.h>

/* Reads a whole file into a buffer with one extra byte set to 0, so it can be used as a string;
   size gets the byte count without that byte. Returns NULL if the file cannot be opened. */
static char* read_all(const char* path, size_t* size) {
    FILE* f = fopen(path, "rb");
    if (!f) return NULL;
    fseek(f, 0, SEEK_END);
    long n = ftell(f);
    fseek(f, 0, SEEK_SET);
    char* data = malloc((size_t)n + 1);
    /* A short read sets the size to 0, leaving an empty string. */
    if (fread(data, 1, (size_t)n, f) != (size_t)n) n = 0;
    data[n] = 0;
    fclose(f);
    *size = (size_t)n;
    return data;
}

/* Splits text into lines in place; returns their count. */
static size_t split_lines(char* text, size_t size, char*** lines) {
    size_t count = 0, cap = 1024;
    *lines = malloc(cap * sizeof(char*));
    char* p = text;
    while (p < text + size) {
        /* Each newline becomes a terminator; a last line with no newline is ended by the 0 byte
           read_all puts at text + size. A trailing newline adds no empty line, e.g. "a\nb\n" gives
           2 lines, and '\r' stays in the line. */
        char* end = memchr(p, '\n', (size_t)(text + size - p));
        if (!end) end = text + size;
        *end = 0;
        /* The pointer array starts at 1024 entries and doubles when full. */
        if (count == cap) *lines = realloc(*lines, (cap *= 2) * sizeof(char*));
        (*lines)[count++] = p;
        p = end + 1;
    }
    return count;
}

/* Compares the char* elements qsort passes by address, so sheets follow strcmp byte order of the
   names. */
static int by_name(const void* a, const void* b) { return strcmp(*(char* const*)a, *(char* const*)b); }

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: textrun_bench_xlsxwriter DATA OUTPUT.xlsx [constant]\n");
        return 2;
    }
    const char* data = argv[1];
    char path[4096];
    snprintf(path, sizeof path, "%s/plan", data);
    DIR* dir = opendir(path);
    if (!dir) return 1;
    char** names = NULL;
    size_t count = 0;
    for (struct dirent* e; (e = readdir(dir));) {
        size_t len = strlen(e->d_name);
        /* Keeps names longer than five characters that end in ".plan", without the suffix; each
           name then picks DATA/src/NAME.txt and DATA/com/NAME.txt. */
        if (len > 5 && strcmp(e->d_name + len - 5, ".plan") == 0) {
            names = realloc(names, (count + 1) * sizeof(char*));
            names[count++] = strndup(e->d_name, len - 5);
        }
    }
    closedir(dir);
    qsort(names, count, sizeof(char*), by_name);

    lxw_workbook_options options = {0};
    /* Any third argument other than "constant" keeps the default mode. */
    options.constant_memory = argc > 3 && strcmp(argv[3], "constant") == 0 ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(argv[2], &options);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* red = workbook_add_format(wb);
    format_set_bold(red);
    format_set_font_color(red, LXW_COLOR_RED);
    lxw_format* text = workbook_add_format(wb);
    format_set_num_format(text, "@");

    lxw_worksheet* summary = workbook_add_worksheet(wb, "比較結果一覧");
    /* Every column of the sheet is set to width 3. */
    worksheet_set_column(summary, 0, LXW_COL_MAX - 1, 3.0, NULL);
    /* The run time cell holds fixed text, not the current time. */
    worksheet_write_string(summary, 0, 0, "比較実行日時: 2026/01/01 00:00:00", NULL);
    snprintf(path, sizeof path, "比較元 %s/src/", data);
    worksheet_write_string(summary, 1, 7, path, bold);
    snprintf(path, sizeof path, "比較先 %s/com/", data);
    worksheet_write_string(summary, 1, 20, path, bold);
    worksheet_write_string(summary, 1, 1, "比較結果", bold);

    for (size_t i = 0; i < count; ++i) {
        size_t planSize, srcSize, comSize;
        snprintf(path, sizeof path, "%s/plan/%s.plan", data, names[i]);
        char* plan = read_all(path, &planSize);
        snprintf(path, sizeof path, "%s/src/%s.txt", data, names[i]);
        char* srcText = read_all(path, &srcSize);
        snprintf(path, sizeof path, "%s/com/%s.txt", data, names[i]);
        char* comText = read_all(path, &comSize);
        /* A missing file of any pair ends the program with 1 before the workbook is closed. */
        if (!plan || !srcText || !comText) return 1;
        char **src, **com;
        size_t srcCount = split_lines(srcText, srcSize, &src);
        size_t comCount = split_lines(comText, comSize, &com);

        snprintf(path, sizeof path, "%s.txt", names[i]);
        /* Summary rows start at 2, below the header rows 0 and 1, and rise with i; constant_memory
           mode needs rows written in this rising order. */
        worksheet_write_string(summary, (lxw_row_t)(i + 2), 7, path, NULL);
        worksheet_write_string(summary, (lxw_row_t)(i + 2), 20, path, NULL);
        /* Compares the leading 'E' count with the plan's length less one, taking the plan to end
           in one newline: "EEE\n" gives 3 against 3, no difference; "ECE\n" gives 1 against 3, a
           difference. */
        int differ = strspn(plan, "E") < strlen(plan) - 1;
        worksheet_write_string(summary, (lxw_row_t)(i + 2), 1, differ ? "差異あり" : "差異なし", differ ? red : NULL);

        lxw_worksheet* ws = workbook_add_worksheet(wb, names[i]);
        worksheet_set_column(ws, 0, LXW_COL_MAX - 1, 3.0, NULL);
        worksheet_write_string(ws, 0, 6, "元", bold);
        worksheet_write_string(ws, 0, 32, "先", bold);
        size_t s = 0, c = 0;
        lxw_row_t row = 1;
        /* One detail row per character of the plan's first line, from row 1 under the header row
           0. */
        for (const char* p = plan; *p && *p != '\n'; ++p, ++row) {
            const char* state = *p == 'E' ? "一致" : *p == 'C' ? "変更" : *p == 'A' ? "追加" : "削除";
            worksheet_write_string(ws, row, 0, state, NULL);
            /* Every row but an added one takes the next source line, every row but a deleted one
               the next compare line; once a side's lines run out, its cells are blank, still in
               the text format. */
            if (*p != 'A' && s < srcCount)
                worksheet_write_string(ws, row, 6, src[s++], text);
            else
                worksheet_write_blank(ws, row, 6, text);
            if (*p != 'D' && c < comCount)
                worksheet_write_string(ws, row, 32, com[c++], text);
            else
                worksheet_write_blank(ws, row, 32, text);
        }
        free(src);
        free(com);
        free(plan);
        free(srcText);
        free(comText);
    }
    /* Makes the summary the sheet shown on opening; workbook_close writes the file and decides the
       exit status. */
    worksheet_activate(summary);
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}
