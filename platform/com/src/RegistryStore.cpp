// Hive files: one text file per hive in the registry folder, replaced
// atomically under an flock on ".lock"; a transaction (HiveTransaction)
// keeps the lock over many changes and writes each hive once. Parsed hives are cached by the
// file's identity (device, inode, size, times); every write renames a new
// file into place, so a changed file never looks like the cached one.
#include "RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Internal.h"

namespace com::internal {

namespace {

// Every hive file's first line must equal this exactly.
constexpr char kHeader[] = "MOBRIX registry 1";

QString hiveFileName(Hive hive) {
    return hive == Hive::ClassesRoot ? QStringLiteral("HKEY_CLASSES_ROOT.reg") : QStringLiteral("HKEY_CURRENT_USER.reg");
}

// Reports a problem on stderr; the same problem with the same file state
// only once per process, so a broken registry does not flood the output.
void report(const QString& text, const struct stat* st = nullptr) {
    // The key adds inode, mode and modification time. A file that is replaced or changed is
    // reported again, while a repeat of the same state is not.
    static std::mutex mutex;
    static std::set<QString> said;
    QString key = text;
    if (st)
        key += QStringLiteral("|%1|%2|%3|%4").arg(st->st_ino).arg(st->st_mode).arg(st->st_mtim.tv_sec).arg(st->st_mtim.tv_nsec);
    std::lock_guard lock(mutex);
    if (said.insert(key).second) Complain(QStringLiteral("registry: ") + text);
}

bool safeOwnerAndMode(const struct stat& st, const QString& path) {
    // The owner must be the effective user, and the file must not be writable by group or others.
    // Otherwise another account could plant registry content.
    if (st.st_uid != geteuid()) {
        report(QStringLiteral("refusing %1: not owned by the current user").arg(path), &st);
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        report(QStringLiteral("refusing %1: writable by group or others").arg(path), &st);
        return false;
    }
    return true;
}

// The registry folder, created (mode 0700) when missing, and checked.
LONG prepareFolder(QString* folder) {
    *folder = RegistryFolder();
    QByteArray native = QFile::encodeName(*folder);
    struct stat st;
    // Only a missing folder is created; any other stat failure is answered as is.
    if (stat(native.constData(), &st) != 0) {
        if (errno != ENOENT) return ERROR_CANTREAD;
        // Parents get Qt's default permissions; only the registry folder itself gets 0700.
        QDir().mkpath(QFileInfo(*folder).absolutePath());
        // EEXIST is accepted because another process may create the folder at the same moment. The
        // stat below checks whatever is there.
        if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            report(QStringLiteral("cannot create %1: %2").arg(*folder, QString::fromLocal8Bit(std::strerror(errno))));
            return ERROR_CANTWRITE;
        }
        if (stat(native.constData(), &st) != 0) return ERROR_CANTREAD;
    }
    if (!S_ISDIR(st.st_mode)) {
        report(QStringLiteral("refusing %1: not a folder").arg(*folder));
        return ERROR_ACCESS_DENIED;
    }
    return safeOwnerAndMode(st, *folder) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// ---- text format

QString escapeField(const QString& s) {
    // Escapes backslash, tab, newline and CR, so a field never holds the tab or line break that
    // separate fields and records. For example, a tab becomes backslash-t.
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// The inverse of escapeField. A trailing lone backslash or an unknown escape makes the field
// invalid.
bool unescapeField(const QString& s, QString* out) {
    out->clear();
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'\\') {
            *out += s[i];
            continue;
        }
        if (++i == s.size()) return false;
        switch (s[i].unicode()) {
        case u'\\': *out += u'\\'; break;
        case u't': *out += u'\t'; break;
        case u'n': *out += u'\n'; break;
        case u'r': *out += u'\r'; break;
        default: return false;
        }
    }
    return true;
}

// Writes one K record with the path from the root, tab-separated, then its V records, then each
// child depth-first in folded order. The root's record is a bare "K". For example, key Foo with
// DWORD n=5 gives "K\tFoo" then "V\tn\td\t5".
void writeNode(const RegNode& node, const QString& path, QString* out) {
    *out += u'K' + path + u'\n';
    for (const RegValue& v : node.values) {
        *out += QStringLiteral("V\t") + escapeField(v.name) + u'\t';
        if (v.type == REG_DWORD) *out += QStringLiteral("d\t") + QString::number(v.number);
        else *out += QStringLiteral("s\t") + escapeField(v.text);
        *out += u'\n';
    }
    for (const auto& [folded, child] : node.subkeys) writeNode(child, path + u'\t' + escapeField(child.name), out);
}

QByteArray serialise(const RegNode& root) {
    QString text = QString::fromLatin1(kHeader) + u'\n';
    writeNode(root, QString(), &text);
    return text.toUtf8();
}

// Parses a hive file; on failure *why says what and where.
bool parse(const QByteArray& bytes, RegNode* root, QString* why) {
    // A stateless decoder with hasError makes any invalid byte sequence a parse failure instead of
    // replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        *why = QStringLiteral("not UTF-8 text");
        return false;
    }
    // A trailing newline yields an empty last line, which the loop skips.
    const QStringList lines = text.split(u'\n');
    if (lines.isEmpty() || lines[0] != QLatin1String(kHeader)) {
        *why = QStringLiteral("line 1: not a registry file");
        return false;
    }
    RegNode* current = nullptr;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString& line = lines[n];
        if (line.isEmpty()) continue;
        const QStringList fields = line.split(u'\t');
        auto fail = [&](const QString& reason) {
            *why = QStringLiteral("line %1: %2").arg(n + 1).arg(reason);
            return false;
        };
        if (fields[0] == QStringLiteral("K")) {
            // The field count less one is the depth, so a bare "K" is the root.
            if (fields.size() - 1 > kMaxKeyDepth)
                return fail(QStringLiteral("key nested deeper than %1 levels").arg(kMaxKeyDepth));
            // Each K record starts again at the root and walks down, creating nodes. Repeated K
            // records for one key merge into it, and the first spelling seen is kept.
            current = root;
            for (qsizetype i = 1; i < fields.size(); ++i) {
                QString name;
                // A name the API cannot spell (a backslash, a NUL) would be
                // opened as another key, its parent included.
                if (!unescapeField(fields[i], &name) || name.isEmpty() || name.contains(u'\\') ||
                    name.contains(QChar(0)))
                    return fail(QStringLiteral("bad key name"));
                RegNode& child = current->subkeys[FoldName(name)];
                if (child.name.isEmpty()) child.name = name;
                current = &child;
            }
        } else if (fields[0] == QStringLiteral("V")) {
            // A V record belongs to the most recent K record.
            if (!current) return fail(QStringLiteral("value before any key"));
            if (fields.size() != 4) return fail(QStringLiteral("value needs name, type and data"));
            RegValue v;
            if (!unescapeField(fields[1], &v.name)) return fail(QStringLiteral("bad value name"));
            if (fields[2] == QStringLiteral("s")) {
                v.type = REG_SZ;
                if (!unescapeField(fields[3], &v.text)) return fail(QStringLiteral("bad text"));
            } else if (fields[2] == QStringLiteral("d")) {
                bool ok = false;
                qulonglong number = fields[3].toULongLong(&ok, 10);
                // Decimal only, no leading plus, and at most the largest DWORD.
                if (!ok || number > 0xFFFFFFFFull || fields[3].startsWith(u'+'))
                    return fail(QStringLiteral("bad number"));
                v.type = REG_DWORD;
                v.number = static_cast<DWORD>(number);
            } else {
                return fail(QStringLiteral("unknown value type"));
            }
            // A value name repeated case-insensitively in one key: the later record wins.
            if (RegValue* old = current->value(v.name)) *old = v;
            else current->values.push_back(v);
        } else {
            return fail(QStringLiteral("unknown record"));
        }
    }
    return true;
}

// ---- reading with a cache

struct Identity {
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtime, ctime;
    // All fields must match. A file renamed into place has a new inode, and an edit in place
    // changes size or times.
    bool operator==(const Identity& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

Identity identityOf(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }

struct CacheEntry {
    QString path;
    Identity identity{};
    std::shared_ptr<const RegNode> root;
};

std::mutex cacheMutex;
// Keyed by hive and full path, so a different registry folder gets its own entry. A shared tree
// replaced here stays valid for readers still holding it.
std::map<std::pair<int, QString>, CacheEntry> cache;  // (hive, path)

// Checks run on the opened descriptor, so the file checked is the file read. A missing file is an
// empty hive and is not cached. A cache hit closes the file without reading it.
LONG loadFile(Hive hive, const QString& path, std::shared_ptr<const RegNode>* out) {
    QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, handled below.
    int fd = open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) {
            *out = std::make_shared<RegNode>();
            return ERROR_SUCCESS;
        }
        if (errno == ELOOP) {
            report(QStringLiteral("refusing %1: a symbolic link").arg(path));
            return ERROR_ACCESS_DENIED;
        }
        report(QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return ERROR_CANTREAD;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        report(QStringLiteral("refusing %1: not a regular file").arg(path));
        return ERROR_ACCESS_DENIED;
    }
    if (!safeOwnerAndMode(st, path)) {
        close(fd);
        return ERROR_ACCESS_DENIED;
    }
    const Identity identity = identityOf(st);
    const auto key = std::make_pair(static_cast<int>(hive), path);
    {
        std::lock_guard lock(cacheMutex);
        auto it = cache.find(key);
        if (it != cache.end() && it->second.identity == identity) {
            close(fd);
            *out = it->second.root;
            return ERROR_SUCCESS;
        }
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            report(QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
            return ERROR_CANTREAD;
        }
        if (n == 0) break;
        bytes.append(buffer, n);
    }
    close(fd);
    auto root = std::make_shared<RegNode>();
    QString why;
    // A damaged file is not cached. Each call reads and parses it again, while report keeps the
    // message to one per file state.
    if (!parse(bytes, root.get(), &why)) {
        report(QStringLiteral("damaged file %1 (%2); it is left as it is").arg(path, why), &st);
        return ERROR_BADDB;
    }
    {
        std::lock_guard lock(cacheMutex);
        // Two threads may parse the same file at once; the later store replaces an equivalent
        // tree.
        cache[key] = CacheEntry{path, identity, root};
    }
    *out = root;
    return ERROR_SUCCESS;
}

// Loops over partial writes and retries on EINTR. A write of zero bytes counts as failure, so it
// cannot loop forever.
bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        ssize_t n = write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= n;
    }
    return true;
}

// Writes the hive next to its file and renames it into place.
LONG storeFile(const QString& folder, const QString& path, const RegNode& root) {
    // The temporary file lies in the same folder, so the rename stays on one filesystem. Its name
    // is hidden, starting with a dot.
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/.") + QFileInfo(path).fileName() + QStringLiteral(".XXXXXX"));
    int fd = mkstemp(pattern.data());  // mode 0600
    if (fd < 0) {
        report(QStringLiteral("cannot write in %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
        return ERROR_CANTWRITE;
    }
    // The data is flushed before the rename makes the new file visible.
    bool ok = writeAll(fd, serialise(root)) && fsync(fd) == 0;
    // Close runs even after a failed write, so the descriptor is always released.
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(pattern.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        report(QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        // On any failure the temporary file is removed and the old hive file stays in place.
        unlink(pattern.constData());
        return ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
}

// Holds the exclusive lock on the folder's ".lock" file while alive.
class FolderLock {
public:
    // Creates .lock at 0600 without following links, then blocks in flock until it holds the lock
    // exclusively, retrying on EINTR. Any other failure leaves held() false.
    explicit FolderLock(const QString& folder) {
        QByteArray native = QFile::encodeName(folder + QStringLiteral("/.lock"));
        fd_ = open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return;
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);  // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The calling thread's transaction: the lock held and the hives as it changed them.
struct Transaction {
    // The number of live nested HiveTransaction objects on this thread.
    int depth = 0;
    QString folder;
    std::unique_ptr<FolderLock> lock;
    std::map<Hive, std::shared_ptr<const RegNode>> hives;  // read under the lock, then as changed
    // Hives to write at Commit; a hive only read is not rewritten.
    std::set<Hive> changed;
};
// Per thread: only calls made on the thread that began the transaction join it. Other threads take
// the path without a transaction.
thread_local Transaction* current = nullptr;

QString hivePath(const QString& folder, Hive hive) { return folder + u'/' + hiveFileName(hive); }

// The transaction's copy of the hive, read when first used.
LONG transactionHive(Hive hive, std::shared_ptr<const RegNode>* root) {
    auto it = current->hives.find(hive);
    if (it == current->hives.end()) {
        std::shared_ptr<const RegNode> read;
        if (LONG err = loadFile(hive, hivePath(current->folder, hive), &read)) return err;
        it = current->hives.emplace(hive, std::move(read)).first;
    }
    *root = it->second;
    return ERROR_SUCCESS;
}

}  // namespace

// Unicode case folding. It is the map key and the basis of every name comparison, which makes
// names case-insensitive.
QString FoldName(const QString& name) { return name.toCaseFolded(); }

RegNode* RegNode::child(const QString& name) {
    auto it = subkeys.find(FoldName(name));
    return it == subkeys.end() ? nullptr : &it->second;
}

// Shares the lookup with the non-const version, which changes nothing.
const RegNode* RegNode::child(const QString& name) const { return const_cast<RegNode*>(this)->child(name); }

// An empty path gives this node. The first missing part gives null.
RegNode* RegNode::find(const QStringList& path) {
    RegNode* node = this;
    for (const QString& part : path)
        if (!(node = node->child(part))) return nullptr;
    return node;
}

const RegNode* RegNode::find(const QStringList& path) const { return const_cast<RegNode*>(this)->find(path); }

// A linear scan that folds each stored name on every call.
RegValue* RegNode::value(const QString& name) {
    const QString folded = FoldName(name);
    for (RegValue& v : values)
        if (FoldName(v.name) == folded) return &v;
    return nullptr;
}

const RegValue* RegNode::value(const QString& name) const { return const_cast<RegNode*>(this)->value(name); }

// Outside a transaction no lock is taken. Every write renames a whole new file into place, so a
// reader sees either the old file or the new one.
LONG ReadHive(Hive hive, std::shared_ptr<const RegNode>* root) {
    if (current) return transactionHive(hive, root);
    QString folder;
    if (LONG err = prepareFolder(&folder)) return err;
    return loadFile(hive, hivePath(folder, hive), root);
}

// In a transaction, the whole tree is copied and `change` edits the copy. An error drops the copy,
// and only a change replaces the transaction's hive. Otherwise the steps are: lock, read the file
// again under the lock (from cache if unchanged), copy, edit, and write only when changed. The
// lock is released on return, after the rename.
LONG UpdateHive(Hive hive, const std::function<LONG(RegNode& root, bool* changed)>& change) {
    if (current) {
        std::shared_ptr<const RegNode> before;
        if (LONG err = transactionHive(hive, &before)) return err;
        auto edited = std::make_shared<RegNode>(*before);
        bool changed = false;
        if (LONG err = change(*edited, &changed)) return err;
        if (changed) {
            current->hives[hive] = std::move(edited);
            current->changed.insert(hive);
        }
        return ERROR_SUCCESS;
    }
    QString folder;
    if (LONG err = prepareFolder(&folder)) return err;
    FolderLock lock(folder);
    if (!lock.held()) {
        report(QStringLiteral("cannot lock %1/.lock: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
        return ERROR_CANTWRITE;
    }
    const QString path = hivePath(folder, hive);
    std::shared_ptr<const RegNode> onDisk;
    if (LONG err = loadFile(hive, path, &onDisk)) return err;
    RegNode edited = *onDisk;
    bool changed = false;
    if (LONG err = change(edited, &changed)) return err;
    if (!changed) return ERROR_SUCCESS;
    return storeFile(folder, path, edited);
}

// A nested transaction only counts itself in. On failure, current stays null and the unique_ptr
// frees the folder lock on return.
HiveTransaction::HiveTransaction() {
    if (current) {
        ++current->depth;
        return;
    }
    auto transaction = std::make_unique<Transaction>();
    if ((beginError_ = prepareFolder(&transaction->folder))) return;
    transaction->lock = std::make_unique<FolderLock>(transaction->folder);
    if (!transaction->lock->held()) {
        report(QStringLiteral("cannot lock %1/.lock: %2")
                   .arg(transaction->folder, QString::fromLocal8Bit(std::strerror(errno))));
        beginError_ = ERROR_CANTWRITE;
        return;
    }
    transaction->depth = 1;
    current = transaction.release();
    outermost_ = true;
}

// Commit's result is not returned from here; call Commit first to see it.
HiveTransaction::~HiveTransaction() {
    if (beginError_) return;
    if (!outermost_) {
        --current->depth;
        return;
    }
    Commit();
    delete current;  // releases the lock
    current = nullptr;
}

LONG HiveTransaction::Commit() {
    // Inner transactions write nothing; the outermost one writes for all.
    if (!outermost_ || !current) return ERROR_SUCCESS;
    LONG result = ERROR_SUCCESS;
    // Keeps writing the other hives after an error and answers the first error.
    for (Hive hive : current->changed) {
        const LONG err = storeFile(current->folder, hivePath(current->folder, hive), *current->hives[hive]);
        if (!result) result = err;
    }
    // Cleared even on failure, so the destructor does not write again. The edited copies stay, so
    // later reads in the transaction still see them.
    current->changed.clear();
    return result;
}

}  // namespace com::internal

namespace com {

QString RegistryFolder() {
    // The override variable, when set, wins. Otherwise XDG_DATA_HOME is used if absolute, or else
    // ~/.local/share. A relative XDG_DATA_HOME is ignored, as the XDG base directory rules
    // require.
    const QByteArray moved = qgetenv("MOBRIX_REGISTRY_DIR");
    if (!moved.isEmpty()) return QDir::cleanPath(QFile::decodeName(moved));
    QString data = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data + QStringLiteral("/KORVANE/registry"));
}

}  // namespace com
