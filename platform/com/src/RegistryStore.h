// The registry's hive files: format, safety checks, locking and caching.
// The format is described in com/registry.h.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "com/registry.h"

namespace com::internal {

enum class Hive { ClassesRoot, CurrentUser };

struct RegValue {
    QString name;
    DWORD type = REG_SZ;  // REG_SZ or REG_DWORD
    QString text;         // REG_SZ
    DWORD number = 0;     // REG_DWORD
    bool operator==(const RegValue&) const = default;
};

struct RegNode {
    QString name;                           // as created
    std::map<QString, RegNode> subkeys;     // by case-folded name, hence in case-insensitive order
    std::vector<RegValue> values;           // in the order written

    RegNode* child(const QString& name);
    const RegNode* child(const QString& name) const;
    // The node at `path` below this one, or null.
    RegNode* find(const QStringList& path);
    const RegNode* find(const QStringList& path) const;
    RegValue* value(const QString& name);
    const RegValue* value(const QString& name) const;
};

QString FoldName(const QString& name);

// The hive as it is on disk now (missing file: empty). Errors: ERROR_BADDB
// (damaged), ERROR_ACCESS_DENIED (unsafe permissions), ERROR_CANTREAD.
LONG ReadHive(Hive hive, std::shared_ptr<const RegNode>* root);

// Changes the hive under the cross-process lock: the hive is read again
// under the lock, `change` edits a copy of it and answers ERROR_SUCCESS to
// keep its edit (written only when *changed) or an error to drop it.
LONG UpdateHive(Hive hive, const std::function<LONG(RegNode& root, bool* changed)>& change);

// Many changes that other readers see at once. While the outermost
// transaction of a thread is alive, the thread holds the cross-process lock,
// and its ReadHive and UpdateHive work on copies of the hives read under it;
// Commit writes each changed hive as one new file renamed into place. A
// reader elsewhere thus sees every hive wholly before or wholly after the
// transaction, never a key deleted and not yet created again; writers
// elsewhere wait for the lock. Transactions nest: an inner one joins the
// outer one, whose Commit writes.
class HiveTransaction {
public:
    HiveTransaction();
    // Commits what Commit has not (the changes made stay, as without a transaction).
    ~HiveTransaction();
    HiveTransaction(const HiveTransaction&) = delete;
    HiveTransaction& operator=(const HiveTransaction&) = delete;

    // ERROR_SUCCESS, or why the registry could not be locked (no transaction then).
    LONG BeginError() const { return beginError_; }
    // The outermost transaction writes the changed hives; the first error is answered.
    LONG Commit();

private:
    bool outermost_ = false;
    LONG beginError_ = ERROR_SUCCESS;
};

}  // namespace com::internal
