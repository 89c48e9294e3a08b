#pragma once

#include "client/windows/base/ModuleLookup.h"
#include "client/windows/base/TfrmBase.h"
#include "client/windows/controls/FieldControlHooks.h"
#include "client/windows/controls/SystemDataFolder.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/windows/messages/TfrmMessageDialog.h"
#include "core/data/DataSet.h"
#include "client/app/Modules.h"
#include "client/app/LocalFolders.h"
#include "client/app/LoginState.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimeZone>
#include <QPushButton>

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tessaro::test {

// The shipped system data with the fixture module "frmControlsFixture" (fixtures/) added: one
// field per control type and per search operator next to the real modules.
inline void copyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}

// Types text into a widget key by key, as the keyboard does.
inline void typeText(QWidget *target, const QString &text)
{
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &release);
    }
}

inline void pressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

// Built once and installed as the process-wide registry.
inline ModuleRegistry &controlsRegistry()
{
    static ModuleRegistry *registry = [] {
        TempDir folder;
        copyFolder(QStringLiteral(TESSARO_SOURCE_DIR "/systemdata"), folder.path());
        QFile::copy(QStringLiteral(TESSARO_SOURCE_DIR "/tests/client/controls/fixtures/frmControlsFixture.sd"),
                    folder.file(QStringLiteral("modules/20000-office/frmControlsFixture.sd")));
        QString error;
        auto built = BuildRegistryFromSystemDataFolder(folder.path(), &error);
        EXPECT_TRUE(built) << error.toStdString();
        ModuleRegistry *raw = built.get();
        InstallModuleRegistry(std::move(built));
        return raw;
    }();
    return *registry;
}

inline ModuleInfo moduleInfoOf(const TModuleClass &m)
{
    return ModuleInfo{m.ModuleNo, m.ModuleCode, m.ModuleName, m.ModuleTypeCode, m.ImageIndex, m.RightControlEnabled};
}

// A dataset with one column per field record of a module table (Text for fields without a data
// type) and `rows` empty rows.
inline DataSet dataSetOfModule(int moduleNo, int tableNo, int rows = 1)
{
    QList<FieldDef> fields;
    for (const TModuleFieldClass *f : controlsRegistry().moduleFields(moduleNo, tableNo)) {
        const auto def = FieldDef::fromSqlType(f->FieldName, f->FieldDataTypeCode);
        fields << (def ? *def : FieldDef::make(f->FieldName, FieldKind::Text));
    }
    DataSet ds(fields);
    for (int i = 0; i < rows; ++i)
        ds.appendRow();
    return ds;
}

// Common set-up: the registry, module look-ups from it, a temporary local folder, a logged-in
// employee who may see finance fields, the Fusion style, dialogs answered by the observer.
class ControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
        controlsRegistry();
        ModuleLookup lookup;
        lookup.byCode = [](const QString &code) -> std::optional<ModuleInfo> {
            const TModuleClass *m = GetModuleByCode(code);
            return m ? std::optional<ModuleInfo>(moduleInfoOf(*m)) : std::nullopt;
        };
        lookup.byNo = [](int no) -> std::optional<ModuleInfo> {
            const TModuleClass *m = GetModuleByNo(no);
            return m ? std::optional<ModuleInfo>(moduleInfoOf(*m)) : std::nullopt;
        };
        setModuleLookup(lookup);
        LocalFolders::setInstanceBaseFolder(m_temp.path());
        LocalFolders::instance().createRecentLogFolders();
        m_savedLogin = loginState();
        loginState().EmployeeNo = 7;
        loginState().EmployeeSystemFlag = false;
        loginState().EmployeeCanViewFinance = true;
        loginState().ServerDateTime = QDateTime(QDate(2024, 5, 17), QTime(10, 30), Qt::UTC);
        setReferencedRowsSource([this](int moduleNo, bool) -> const DataSet * {
            return m_rows.contains(moduleNo) ? &m_rows[moduleNo] : nullptr;
        });
        setPopUpHandler({});
        setMessageDialogObserver([this](TfrmMessageDialog *dialog) {
            m_messages << dialog->titleMemo()->toPlainText();
            dialog->okButton()->click();
        });
    }

    void TearDown() override
    {
        setMessageDialogObserver({});
        setReferencedRowsSource({});
        setPopUpHandler({});
        setModuleLookup({});
        loginState() = m_savedLogin;
        QApplication::processEvents();
    }

    const TModuleClass &module(const char *code) const
    {
        const TModuleClass *m = controlsRegistry().GetModuleByCode(QString::fromLatin1(code));
        EXPECT_TRUE(m) << code;
        return *m;
    }

    // A module window of a module (the window kind decides the pop-up actions).
    std::unique_ptr<TfrmBase> makeForm(const char *code)
    {
        auto form = std::make_unique<TfrmBase>();
        form->setObjectName(QString::fromLatin1(code));
        form->MP = moduleInfoOf(module(code));
        form->resize(1000, 700);
        return form;
    }

    // Rows of a referenced module (drop-down lists).
    void setReferencedRows(const char *moduleCode, DataSet rows) { m_rows.insert(module(moduleCode).ModuleNo, std::move(rows)); }

    TempDir m_temp;
    LoginState m_savedLogin;
    QHash<int, DataSet> m_rows;
    QStringList m_messages;
};

}
