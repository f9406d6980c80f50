/*
 * Shared helpers of the tests. A listener empties the isolated folders before each test, and file
 * and path helpers are rooted in the environment that isolate.sh sets. There is a Python checker
 * runner, a log reader, and builders that assemble small PNG and GIF files byte by byte. Scoped
 * guards drop the thread's file-access override capabilities, mount a whole-second ext4 folder, or
 * swap the modal handler for a recorder that logs each request and answers from queued replies.
 * Each guard's destructor undoes what its constructor changed.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

// Removes path and all below it, also what a test left unwritable.
void removeEverything(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    // Errors are ignored throughout, so a missing or half-removed entry never stops the sweep.
    std::error_code ignored;
    // symlink_status keeps a link to a folder from being followed, so only the link itself is
    // removed.
    if (fs::is_directory(fs::symlink_status(path, ignored))) {
        // Owner permissions are added first, or a folder a test made unreadable could not be
        // listed or emptied.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const auto& entry : fs::directory_iterator(path, ignored)) removeEverything(entry.path());
    }
    fs::remove(path, ignored);
}

// The three folders of isolate.sh, as the process was given them (a test may
// change the environment), emptied at the start of every test.
class FreshWorldPerTest : public testing::EmptyTestEventListener {
public:
    FreshWorldPerTest() {
        const char* work = std::getenv("MOBRIX_TEST_WORK");
        // Without MOBRIX_TEST_WORK the list stays empty, and OnTestStart then removes nothing.
        if (!work || !*work) return;
        // The allowed root is the parent of the work folder; each folder is kept only if it sits
        // directly in that same parent.
        const std::filesystem::path root = std::filesystem::path(work).parent_path();
        for (const char* name : {"MOBRIX_REGISTRY_DIR", "XDG_DATA_HOME", "MOBRIX_TEST_WORK"}) {
            const char* dir = std::getenv(name);
            // Never a folder outside the temporary root, whatever the environment says.
            if (dir && std::filesystem::path(dir).parent_path() == root) folders_.emplace_back(dir);
        }
    }

private:
    void OnTestStart(const testing::TestInfo&) override {
        for (const std::filesystem::path& folder : folders_) {
            std::error_code ignored;
            // Only the contents are removed, so the folders themselves, and the environment naming
            // them, stay valid for the test.
            for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) removeEverything(entry);
        }
    }

    std::vector<std::filesystem::path> folders_;
};

}  // namespace

void installFreshWorldPerTest() {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshWorldPerTest);
}

void expectInFreshProcess(const std::function<void()>& check) {
    // "threadsafe" runs the death test in a newly started process of the program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 1 if check recorded any failure, so a failing expectation inside it
    // fails this EXPECT_EXIT.
    EXPECT_EXIT(
        {
            check();
            std::_Exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

std::filesystem::path workDir() {
    const char* dir = std::getenv("MOBRIX_TEST_WORK");
    // Every helper built on workDir throws this error before touching any path.
    if (!dir || !*dir) throw std::runtime_error("MOBRIX_TEST_WORK is not set: run the test through isolate.sh");
    return dir;
}

std::filesystem::path freshDir(const std::string& name) {
    auto dir = workDir() / name;
    // Removing first makes the folder empty even when an earlier test in the same process used the
    // same name.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    // Missing parent folders are created, so a path deep in a fresh folder can be written
    // directly.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // The stream state is checked after the write, so both a failed open and a failed write throw.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened extracts no bytes, so the result is an empty string rather than
    // an error.
    s << in.rdbuf();
    return s.str();
}

std::filesystem::path binDir() { return MOBRIX_BIN_DIR; }

std::filesystem::path dataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // When XDG_DATA_HOME is unset the path is relative, KORVANE/MO-BRIX, under the current folder.
    return std::filesystem::path(xdg ? xdg : "") / "KORVANE" / "MO-BRIX";
}

// This replaces the whole settings file with one holding only the FLOW log level.
void enableTracing() { writeFile(dataFolder() / "MOBRIX.INI", "[SetMOBRIX]\nLogLevel=FLOW\n"); }

// Through popen, not QProcess: QProcess makes its child with clone(CLONE_VM|CLONE_VFORK), and
// that child's libc calls pass through ThreadSanitizer's interceptors in this process's memory:
// afterwards the test's thread took locks that ThreadSanitizer no longer saw (false reports).
CheckerRun runPython(const QString& script, const QStringList& args) {
    // Each argument is wrapped in single quotes, and any quote inside becomes '\'' so the shell
    // sees it literally. For example, it's becomes 'it'\''s'.
    auto quoted = [](const QString& a) { return u'\'' + QString(a).replace(u'\'', QStringLiteral("'\\''")) + u'\''; };
    QString command = quoted(QStringLiteral(MOBRIX_PYTHON)) + u' ' + quoted(script);
    for (const QString& a : args) command += u' ' + quoted(a);
    FILE* pipe = ::popen(command.toLocal8Bit().constData(), "r");
    CheckerRun run;
    char chunk[4096];
    // All output is read until end of file. If popen failed, out stays empty and status becomes
    // -1.
    for (size_t n; pipe && (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) run.out.append(chunk, qsizetype(n));
    // pclose returns the child's wait status, so 0 means the script exited normally with code 0.
    run.status = pipe ? ::pclose(pipe) : -1;
    return run;
}

QByteArray runChecker(const QString& script, const QStringList& args) {
    CheckerRun run = runPython(script, args);
    EXPECT_EQ(run.status, 0);
    return run.out;
}

void clearLog() { std::filesystem::remove(dataFolder() / "Log" / "KORVANE MO-BRIX.txt"); }

QStringList logMessages(const QString& prefix) {
    const QString text = QString::fromStdString(readFile(dataFolder() / "Log" / "KORVANE MO-BRIX.txt"));
    QStringList messages;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        // Lines are tab-separated; a line with at least three fields whose third starts with
        // prefix gives its first and third fields joined by a space. For example, "t1\tx\tOpen a"
        // with prefix "Open" gives "t1 Open a".
        if (fields.size() >= 3 && fields[2].startsWith(prefix)) messages << fields[0] + u' ' + fields[2];
    }
    return messages;
}

namespace {

quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= uchar(c);
        // This is the reflected CRC-32 that PNG uses. 0u - (crc & 1u) is all ones when the low bit
        // is set and zero otherwise, so the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Colours of 0xRRGGBB as red, green, blue bytes.
QByteArray rgbBytes(const QList<quint32>& colors) {
    QByteArray out;
    // For example, 0x123456 becomes the bytes 0x12, 0x34, 0x56; higher bits are dropped.
    for (const quint32 rgb : colors) out += QByteArray(1, char(rgb >> 16)) + char(rgb >> 8) + char(rgb);
    return out;
}

QByteArray littleEndian16(int v) { return QByteArray(1, char(v & 0xff)) + char(v >> 8); }

QByteArray bigEndian(quint32 v) {
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

}  // namespace

QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    // The length counts only the data, while the CRC covers the type and the data.
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
}

QByteArray pngOfSizeOnly(quint32 width, quint32 height) {
    const QByteArray header = bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", {}) +
           pngChunk("IEND", {});
}

QByteArray palettePng(const QByteArray& indexes, const QList<quint32>& palette) {
    const QByteArray header = bigEndian(quint32(indexes.size())) + bigEndian(1) + QByteArray("\x08\x03\x00\x00\x00", 5);
    const QByteArray colors = rgbBytes(palette);
    // qCompress puts a four-byte length before the zlib stream; sliced(4) drops it. The image is a
    // single row of indexes.size() pixels.
    const QByteArray data = qCompress('\0' + indexes).sliced(4);  // filter "none", then the row; zlib's stream
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("PLTE", colors) +
           pngChunk("IDAT", data) + pngChunk("IEND", {});
}

QByteArray paletteGif(const QByteArray& indexes, const QList<quint32>& palette, int frames) {
    const int width = int(indexes.size());
    // The screen and the frame are the same size, one row high, and use only the global table.
    return shapedGif({.screenWidth = width, .screenHeight = 1, .width = width, .height = 1, .global = palette, .frames = frames},
                     indexes);
}

QByteArray shapedGif(const GifShape& shape, const QByteArray& indexes) {
    const auto u16 = littleEndian16;
    const auto tableFlags = [](const QList<quint32>& colors) {
        int sizeBits = 0;
        while ((2 << sizeBits) < colors.size()) ++sizeBits;
        // An empty list gives 0, so no table is declared.
        return colors.isEmpty() ? 0 : 0x80 | sizeBits;
    };
    QByteArray gif = "GIF89a" + u16(shape.screenWidth) + u16(shape.screenHeight) + char(tableFlags(shape.global)) +
                     char(shape.background) + '\0' + rgbBytes(shape.global);
    // The rows in the order the file holds them: in four passes when interlaced.
    QByteArray rows;
    const auto take = [&](int first, int step) {
        // Each call appends rows first, first + step, and so on. For a height of 10 interlaced,
        // the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
        for (int row = first; row < shape.height; row += step) rows += indexes.mid(qsizetype(row) * shape.width, shape.width);
    };
    if (shape.interlaced) {
        take(0, 8);
        take(4, 8);
        take(2, 4);
        take(1, 2);
    } else {
        take(0, 1);
    }
    // Codes of 9 bits: each index as it is, a clear code before the table would need 10 bits.
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](int code) {
        // Codes are packed from the lowest bit up. Each whole byte leaves as it fills, and the
        // rest stays in bits with count still pending. For example, the first code 256 emits 0x00
        // and leaves bits 1 with count 1.
        bits |= quint32(code) << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8) codes += char(bits & 0xff);
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A clear code every 250 indexes keeps the decoder's table, which starts at 258 entries,
        // below 512, so every code fits in 9 bits.
        if (i % 250 == 0) put(256);
        put(uchar(rows[i]));
    }
    // 257 ends the data. Any partial byte left after it is flushed on the next line.
    put(257);
    if (count > 0) codes += char(bits & 0xff);
    for (int frame = 0; frame < shape.frames; ++frame) {
        // A graphic control block comes before each frame only when a transparent index is set.
        if (shape.transparent >= 0) gif += QByteArray("!\xf9\x04\x01\x00\x00", 6) + char(shape.transparent) + '\0';
        gif += ',' + u16(shape.left) + u16(shape.top) + u16(shape.width) + u16(shape.height) +
               char(tableFlags(shape.local) | (shape.interlaced ? 0x40 : 0)) + rgbBytes(shape.local) + '\x08';
        // The same codes are written for every frame, in sub-blocks of at most 255 bytes, each led
        // by its length and ended by a zero-length block.
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            gif += char(block.size()) + block;
        }
        gif += '\0';
    }
    return gif + ';';
}

namespace {

// The thread's capability sets (raw system calls: capabilities are per thread).
bool capabilities(bool set, __user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 uses two data structs; a header pid of 0 means the calling thread.
    return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

constexpr unsigned kAccessOverride = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

}  // namespace

WithoutFileAccessOverride::WithoutFileAccessOverride() {
    __user_cap_data_struct data[2]{};
    if (!capabilities(false, data)) throw std::runtime_error("capget failed");
    // Only the first word of the effective set is saved and cleared. The permitted set is left as
    // it was, so the destructor can raise the two capabilities again.
    saved_ = data[0].effective;
    data[0].effective &= ~kAccessOverride;
    if (!capabilities(true, data)) throw std::runtime_error("capset failed");
}

WithoutFileAccessOverride::~WithoutFileAccessOverride() {
    __user_cap_data_struct data[2]{};
    // Failures are ignored here, so the destructor never throws.
    if (capabilities(false, data)) {
        data[0].effective = saved_;
        capabilities(true, data);
    }
}

namespace {

std::string quoted(const std::filesystem::path& path) { return '\'' + path.string() + '\''; }

}  // namespace

WholeSecondFolder::WholeSecondFolder() {
    // When not running as root, or when mkfs or mount fails, path_ stays empty and the destructor
    // does nothing.
    if (::geteuid() != 0) return;
    const std::filesystem::path root = freshDir("whole-seconds");
    const std::filesystem::path image = root / "ext4.img";
    mountPoint_ = root / "mounted";
    std::filesystem::create_directory(mountPoint_);
    std::ofstream(image).close();
    std::filesystem::resize_file(image, 8 << 20);
    // With 128-byte inodes ext4 has no room for the extra timestamp bits, so times in this folder
    // are whole seconds.
    const std::string make = "mkfs.ext4 -q -F -I 128 " + quoted(image) + " >/dev/null 2>&1";
    const std::string mount = "mount -o loop " + quoted(image) + ' ' + quoted(mountPoint_) + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0 || std::system(mount.c_str()) != 0) return;
    path_ = mountPoint_ / "work";
    std::filesystem::create_directory(path_);
}

WholeSecondFolder::~WholeSecondFolder() {
    if (path_.empty()) return;
    const std::string unmount = "umount " + quoted(mountPoint_) + " >/dev/null 2>&1";
    // A failed unmount is reported as a test failure instead of being thrown from the destructor.
    if (std::system(unmount.c_str()) != 0) ADD_FAILURE() << "could not unmount " << mountPoint_;
}

void waitForTheNextSecond() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // For example, at tv_nsec 300,000,000 the wait is 705,000,000 ns; the longest wait is
    // 1,005,000,000 ns, which gives one second plus 5 ms.
    const long wait = 1'000'000'000 - now.tv_nsec + 5'000'000;  // and 5 ms
    const timespec rest{wait / 1'000'000'000, wait % 1'000'000'000};
    ::nanosleep(&rest, nullptr);
}

ModalRecorder::ModalRecorder() {
    previous_ = win::setModalHandler([this](const win::ModalRequest& r) {
        QString text = r.text;
        // For a dialog, the recorded text is the text of all its labels, one per line, in place of
        // the request's own text.
        if (r.kind == win::ModalRequest::Kind::Dialog && r.dialog) {
            QStringList labels;
            for (QLabel* label : r.dialog->findChildren<QLabel*>()) labels << label->text();
            text = labels.join(u'\n');
        }
        seen.push_back({r.kind, r.caption, text, r.flags, r.start, r.filters});
        using Kind = win::ModalRequest::Kind;
        if (r.kind == Kind::FolderPicker || r.kind == Kind::OpenFilePicker) {
            // For pickers, a queued IDCANCEL cancels; any other queued answer is consumed and the
            // choice falls to the queued paths.
            if (!answers.empty()) {
                const int answer = answers.front();
                answers.pop_front();
                if (answer == IDCANCEL) return IDCANCEL;
            }
            // With no queued path the picker is cancelled, and chosen is left as it was.
            if (paths.empty()) return IDCANCEL;
            if (r.chosen) *r.chosen = paths.front();
            paths.pop_front();
            return IDOK;
        }
        if (!answers.empty()) {
            int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        // Without a queued answer, boxes get IDOK and other requests are accepted.
        return r.kind == win::ModalRequest::Kind::MessageBox ? IDOK : int(QDialog::Accepted);
    });
}

ModalRecorder::~ModalRecorder() { win::setModalHandler(previous_); }

std::vector<QString> ModalRecorder::boxTexts() const {
    std::vector<QString> texts;
    for (const auto& s : seen)
        if (s.kind == win::ModalRequest::Kind::MessageBox) texts.push_back(s.text);
    return texts;
}

QStringList ModalRecorder::resultLines() const {
    // The search runs from the newest entry, so the last dialog captioned "Message" wins.
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
        if (it->kind == win::ModalRequest::Kind::Dialog && it->caption == QStringLiteral("Message"))
            return it->text.split(u'\n');
    ADD_FAILURE() << "no result dialog";
    return {};
}

}  // namespace testsupport
