#include "client/app/ClientMain.h"

#include "tessaro/version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

namespace tessaro::client {

int clientMain(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tessaro"));
    QApplication::setApplicationVersion(QString::fromLatin1(ProjectVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tessaro desktop client."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("server"), QStringLiteral("Application server host."), QStringLiteral("host")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Application server port."), QStringLiteral("port")});
    parser.process(app);

    QTextStream(stderr) << "tessaro: the main window is not built yet\n";
    return 2;
}

}
