// The program's only document: owns the project object of the comparison
// library, opens the project the user chose (a new one gets the default
// extension lists and is saved at once), saves it for the pages, and asks
// its views whether it may be closed.
#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "VelmoraLib.tlh"

class CDocumentView;

class CMOBRIXDoc : public QObject {
    Q_OBJECT
public:
    CMOBRIXDoc();
    ~CMOBRIXDoc() override;

    // Creates a new project object and opens the settings object's project
    // with it. The old object is released only once the new one exists.
    BOOL OnNewDocument();
    // Opens the project `name` of `folder` into m_pProject.
    BOOL OpenProject(QString folder, QString name);
    // Saves the project; FALSE after a failure (with its boxes). A save
    // refused because another program changed the project file asks
    // whether to write over that change, and nothing more after いいえ.
    BOOL SaveProject();
    // Asks whether to write over another program's change to the project
    // file (the question a refused save asks); TRUE on はい.
    BOOL AskToWriteOverChange();
    // Puts the project object back to what it held when its file was last
    // read (opened, or reloaded by an extension check) or saved, dropping
    // what pages wrote into it since; the file is not read. Nothing happens
    // while no such state is known (after a failed open).
    void RevertProject();
    // Asks every view to let its page go; FALSE when one cancels.
    BOOL SaveModified();

    void AddView(CDocumentView* view);
    void RemoveView(CDocumentView* view);
    const std::vector<CDocumentView*>& Views() const { return m_views; }

    const QString& GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& title);

    VelmoraLib::IMBXProjectPtr m_pProject;
    int m_bNewProject = 0;

signals:
    void titleChanged(const QString& title);

private:
    // The file Open reads: folder, "/", name, ".mbxproj".
    static QString ProjectFilePath(const QString& folder, const QString& name);
    // After a failed save: when the library refused it for another program's
    // change, asks whether to write over it and does so on はい.
    enum class OverChange { NotAsked, Declined, Saved, Failed };
    OverChange SaveOverChangeIfAsked();

    std::vector<CDocumentView*> m_views;
    QString m_strTitle;
};
