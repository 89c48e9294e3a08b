// The dependency rules of docs/architecture.md, checked over the sources: core includes nothing
// of the programs and no widget or GUI code and links neither; the server, the tools and core
// never include the client; only the storage engines of the server include an engine library.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Rule
{
    QString folder;          // under src/
    QStringList forbidden;   // include prefixes ("client/", "QtWidgets") it must not use
    QStringList exempt = {}; // subfolders (under src/) whose files the rule does not cover
};

// Include lines of the files under `root`/`folder` that start with a forbidden prefix, as
// "file:line: include".
QStringList violations(const QString &root, const Rule &rule)
{
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])"));
    QStringList found;
    QDirIterator it(root + u'/' + rule.folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (std::any_of(rule.exempt.begin(), rule.exempt.end(), [&](const QString &f) { return relative.startsWith(f + u'/'); }))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        int line = 0;
        while (!file.atEnd()) {
            ++line;
            const QString text = QString::fromUtf8(file.readLine());
            const auto m = include.match(text);
            if (!m.hasMatch())
                continue;
            const QString target = m.captured(1);
            for (const QString &prefix : rule.forbidden)
                if (target.startsWith(prefix))
                    found << QStringLiteral("%1:%2: %3").arg(QDir(root).relativeFilePath(path)).arg(line).arg(target);
        }
    }
    found.sort();
    return found;
}

// Qt libraries a CMake file links (Qt6::Gui, Qt6::Widgets ...) out of the forbidden ones.
QStringList linkedGuiLibraries(const QString &cmakeFile)
{
    QFile file(cmakeFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("cannot read ") + cmakeFile};
    const QString text = QString::fromUtf8(file.readAll());
    QStringList found;
    for (const char *lib : {"Qt6::Gui", "Qt6::Widgets", "Qt6::Charts", "tessaro_client_lib", "tessaro_server_lib"})
        if (text.contains(QLatin1String(lib)))
            found << QString::fromLatin1(lib);
    return found;
}

// Headers of the GUI modules that a QtCore-only library must not include.
const QStringList guiIncludes{
    QStringLiteral("QtWidgets"), QStringLiteral("QtGui"), QStringLiteral("QWidget"), QStringLiteral("QApplication"),
    QStringLiteral("QGuiApplication"), QStringLiteral("QColor"), QStringLiteral("QFont"), QStringLiteral("QPixmap"),
    QStringLiteral("QImage"), QStringLiteral("QIcon"), QStringLiteral("QPainter"), QStringLiteral("QPalette"),
    QStringLiteral("QDialog"), QStringLiteral("QKeyEvent"), QStringLiteral("QMouseEvent")};

QList<Rule> rules()
{
    return {
        {QStringLiteral("core"), QStringList{QStringLiteral("client/"), QStringLiteral("server/"), QStringLiteral("tools/")}
                                     + guiIncludes},
        {QStringLiteral("server"), {QStringLiteral("client/"), QStringLiteral("tools/"), QStringLiteral("QtWidgets"),
                                    QStringLiteral("QWidget"), QStringLiteral("QApplication")}},
        {QStringLiteral("tools"), {QStringLiteral("client/"), QStringLiteral("server/")}},
        // The server reaches its databases through server/storage/Database.h; only the engine
        // folders include an engine's library.
        {QStringLiteral("server"), {QStringLiteral("sqlite3.h"), QStringLiteral("sqlite3ext.h"), QStringLiteral("libpq-fe.h")},
         {QStringLiteral("server/storage/sqlite"), QStringLiteral("server/storage/postgresql")}},
    };
}

} // namespace

TEST(DependencyRulesTest, TheSourcesKeepTheRules)
{
    const QString src = QStringLiteral(TESSARO_SOURCE_DIR "/src");
    ASSERT_TRUE(QDir(src + QStringLiteral("/core")).exists());
    for (const Rule &rule : rules()) {
        const QStringList found = violations(src, rule);
        EXPECT_TRUE(found.isEmpty()) << rule.folder.toStdString() << ":\n" << found.join(u'\n').toStdString();
    }
    EXPECT_EQ(linkedGuiLibraries(src + QStringLiteral("/core/CMakeLists.txt")), QStringList());
    const QStringList server = linkedGuiLibraries(src + QStringLiteral("/server/CMakeLists.txt"));
    EXPECT_FALSE(server.contains(QStringLiteral("Qt6::Widgets")) || server.contains(QStringLiteral("tessaro_client_lib")))
        << server.join(u' ').toStdString();
}

TEST(DependencyRulesTest, APlantedBreachIsFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const QString &path, const QByteArray &text) {
        QDir().mkpath(QFileInfo(dir.filePath(path)).path());
        QFile f(dir.filePath(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(QStringLiteral("core/data/Fine.h"), "#include \"core/data/DataSet.h\"\n#include <QString>\n");
    write(QStringLiteral("core/data/Bad.cpp"), "#include \"core/data/DataSet.h\"\n  #  include \"client/app/LoginState.h\"\n");
    write(QStringLiteral("core/util/Gui.h"), "#include <QColor>\n");
    write(QStringLiteral("server/x/Bad.cpp"), "#include \"client/cache/BaseDataLibrary.h\"\n#include <sqlite3.h>\n");
    write(QStringLiteral("server/storage/sqlite/Engine.cpp"), "#include <sqlite3.h>\n");
    write(QStringLiteral("core/CMakeLists.txt"), "target_link_libraries(tessaro_core PUBLIC Qt6::Core Qt6::Gui)\n");
    const QList<Rule> all = rules();
    EXPECT_EQ(violations(dir.path(), all[0]),
              (QStringList{QStringLiteral("core/data/Bad.cpp:2: client/app/LoginState.h"),
                           QStringLiteral("core/util/Gui.h:1: QColor")}));
    EXPECT_EQ(violations(dir.path(), all[1]), QStringList{QStringLiteral("server/x/Bad.cpp:1: client/cache/BaseDataLibrary.h")});
    EXPECT_EQ(violations(dir.path(), all[3]), QStringList{QStringLiteral("server/x/Bad.cpp:2: sqlite3.h")});
    EXPECT_EQ(linkedGuiLibraries(dir.filePath(QStringLiteral("core/CMakeLists.txt"))), QStringList{QStringLiteral("Qt6::Gui")});
}
