/*
 * The trace that model/judge.sh asks about, read into the model built with
 * -DTRACE -DJUDGE. trace.pml includes this file into pan (its C code), so
 * it uses pan's headers and the model's macros (P, MAX_LINES, LINE_*) and
 * includes nothing itself.
 *
 * CONTRACT
 * - judge_load_trace() reads the file trace.txt in the working directory
 *   once, and fills the model's hidden arrays: tr_lines, then for each line
 *   x its form tr_kind[x] and its numbers tr_a[x] .. tr_e[x] (0 where the
 *   form has fewer), and tr_nextof. A line is of a form only when it is
 *   exactly that form's text with each number as printf("%d") writes it
 *   (no sign but a minus, no leading zero, no "-0") and ends with a
 *   newline; any other line is LINE_NONE, which no step prints. A number
 *   of more than 4 digits is kept as 32767, which no step prints either. Lines
 *   after the first MAX_LINES make line MAX_LINES a LINE_BEYOND line, which
 *   no step prints. It prints "judge: lines L" (or "judge: lines more than
 *   L") and, when trace.txt cannot be read, "judge: cannot read trace.txt"
 *   and ends pan with status 3.
 * - judge_printed(n) is called each time a state with n lines printed is
 *   reached; it prints "judge: printed n" whenever n is the most so far.
 * - With JUDGE_ALMOST, judge_load_trace() also reads almost.txt: "MODE B",
 *   into tr_mode and tr_target (trace.pml says what they do); and
 *   judge_printed(n) with n == B + 1 in mode 2 prints the line just printed
 *   (tr_line_k .. tr_line_e) as "judge: could LINE", once for each line.
 */

/* The forms in LINE_* order from LINE_GET; '%' stands for a number. */
static const char *const judge_form[] = {
    "(GET) person % starts from terminal % (% spokz, % persons waiting, semslotsFree_val : %)",
    "person % is STUCK at terminal %: rack empty : % bikes",
    "person % leaves terminal % by bike",
    "(PUT) person % arrives at terminal % (% spokz, % persons waiting, semBikeFree_val : %)",
    "person % is STUCK at terminal %: rack full : % bikes",
    "person % leaves terminal % by foot",
    "person % stops",
    "truck removes % bikes at terminal % (% bikes, % persons waiting, % left in truck)",
    "truck adds % bikes at terminal % (% bikes, % persons waiting, % left in truck)",
    "(DEPOT) truck gets % bikes at terminal % (% bikes, % persons waiting, % left in truck)",
    "(DEPOT) truck deposit % bikes at terminal % (% bikes, % persons waiting, % left in truck)",
    "TRUCK end loop",
    "***************** CYCLING TERMINATED ***************",
    "Terminal % contains % bikes",
    "total number of bikes in town: %, in depot: %, in truck: %, total: %"
};

#define JUDGE_FORMS ((int)(sizeof judge_form / sizeof judge_form[0]))
/* Longer than any line the program prints. */
#define JUDGE_LINE_MAX 512
/* A number printf could print but no step of the model does. */
#define JUDGE_HUGE 32767

static int judge_loaded;
static int judge_best = -1;

/* Is p[at] a digit, within the len bytes at p? */
static int
judge_digit(const char *p, int len, int at)
{
    return at < len && p[at] >= '0' && p[at] <= '9';
}

/* Reads one number at p (len bytes, not terminated: the bytes after them
 * are a longer line's) as printf("%d") writes it into *value; returns the
 * length read, or 0 when p does not start with such a number. */
static int
judge_number(const char *p, int len, int *value)
{
    int n = 0, digits, v = 0, neg = 0;

    if (len > 0 && p[0] == '-') {
        neg = 1;
        n = 1;
    }
    if (!judge_digit(p, len, n))
        return 0;
    if (p[n] == '0' && (neg || judge_digit(p, len, n + 1)))
        return 0; /* "-0" and leading zeros are never printed */
    for (digits = 0; judge_digit(p, len, n); n++, digits++)
        if (digits < 4)
            v = v * 10 + (p[n] - '0');
    *value = digits > 4 ? JUDGE_HUGE : (neg ? -v : v);
    return n;
}

/* Matches the whole line (len bytes, no newline, not terminated) against
 * one form; stores its numbers in v[0..4] and returns 1, or returns 0.
 * Nothing at or past line[len] is read. */
static int
judge_match(const char *line, int len, const char *form, int v[5])
{
    int at = 0, k = 0, got;

    for (; *form; form++) {
        if (*form == '%') {
            got = judge_number(line + at, len - at, &v[k]);
            if (got == 0)
                return 0;
            at += got;
            k++;
        } else if (at >= len || line[at] != *form) {
            return 0;
        } else {
            at++;
        }
    }
    return at == len;
}

/* Records line x: its form and numbers. */
static void
judge_store(int x, const char *line, int len, int whole)
{
    int v[5], f, k;

    tr_kind[x] = LINE_NONE;
    tr_a[x] = tr_b[x] = tr_c[x] = tr_d[x] = tr_e[x] = 0;
    if (!whole)
        return;
    for (f = 0; f < JUDGE_FORMS; f++) {
        for (k = 0; k < 5; k++)
            v[k] = 0;
        if (judge_match(line, len, judge_form[f], v)) {
            tr_kind[x] = LINE_GET + f;
            tr_a[x] = v[0];
            tr_b[x] = v[1];
            tr_c[x] = v[2];
            tr_d[x] = v[3];
            tr_e[x] = v[4];
            return;
        }
    }
}

/* Is line x one of person p's lines? */
static int
judge_of_person(int x, int p)
{
    return tr_kind[x] >= LINE_GET && tr_kind[x] <= LINE_STOPS && tr_a[x] == p;
}

void
judge_load_trace(void)
{
    static char line[JUDGE_LINE_MAX];
    FILE *f;
    int c, len = 0, lines = 0, whole, beyond = 0, p, x, next;

    if (judge_loaded)
        return;
    judge_loaded = 1;
    f = fopen("trace.txt", "rb");
    if (f == NULL) {
        printf("judge: cannot read trace.txt\n");
        exit(3);
    }
    whole = 1;
    while ((c = getc(f)) != EOF) {
        if (lines == MAX_LINES) {
            beyond = 1;
            break;
        }
        if (c != '\n') {
            /* A NUL byte or an overlong line is no line of the program. */
            if (c == '\0' || len == JUDGE_LINE_MAX)
                whole = 0;
            else
                line[len++] = (char)c;
            continue;
        }
        judge_store(lines++, line, len, whole);
        len = 0;
        whole = 1;
    }
    /* A last line without its newline is not a whole line. */
    if (!beyond && (len > 0 || !whole))
        judge_store(lines++, line, len, 0);
    fclose(f);

    tr_lines = lines;
    tr_kind[lines] = beyond ? LINE_BEYOND : LINE_NONE;
    tr_a[lines] = tr_b[lines] = tr_c[lines] = tr_d[lines] = tr_e[lines] = 0;
    for (p = 0; p < P; p++) {
        next = lines;
        for (x = lines; x >= 0; x--) {
            if (x < lines && judge_of_person(x, p))
                next = x;
            tr_nextof[p * (MAX_LINES + 1) + x] = next;
        }
    }
    printf(beyond ? "judge: lines more than %d\n" : "judge: lines %d\n", lines);
#ifdef JUDGE_ALMOST
    {
        int mode = 0, target = -1;
        f = fopen("almost.txt", "rb");
        if (f == NULL || fscanf(f, "%d %d", &mode, &target) != 2) {
            printf("judge: cannot read almost.txt\n");
            exit(3);
        }
        fclose(f);
        tr_mode = (short)mode;
        tr_target = (short)target;
    }
#endif
}

#ifdef JUDGE_ALMOST
/* The lines reported as possible after B lines, so that each is said once. */
#define JUDGE_COULD_MAX 4096
static short judge_could[JUDGE_COULD_MAX][6];
static int judge_coulds;

/* Says the line just printed as line B + 1, unless it was said already. */
static void
judge_could_print(void)
{
    short l[6];
    const char *form;
    int k, n = 0;

    l[0] = tr_line_k, l[1] = tr_line_a, l[2] = tr_line_b;
    l[3] = tr_line_c, l[4] = tr_line_d, l[5] = tr_line_e;
    for (k = 0; k < judge_coulds; k++)
        if (memcmp(judge_could[k], l, sizeof l) == 0)
            return;
    if (judge_coulds < JUDGE_COULD_MAX)
        memcpy(judge_could[judge_coulds++], l, sizeof l);
    printf("judge: could ");
    for (form = judge_form[l[0] - LINE_GET]; *form; form++)
        if (*form == '%')
            printf("%d", l[1 + n++]);
        else
            putchar(*form);
    putchar('\n');
}
#endif

void
judge_printed(int n)
{
    if (n > judge_best) {
        judge_best = n;
        printf("judge: printed %d\n", n);
    }
#ifdef JUDGE_ALMOST
    if (tr_mode == 2 && n == tr_target + 1)
        judge_could_print();
#endif
}
