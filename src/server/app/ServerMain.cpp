#include "server/app/ServerMain.h"

#include "tessaro/version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace tessaro::server {

int serverMain(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessaro-server"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(ProjectVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Tessaro application server: owns the account sets and the system data and answers the "
        "client's server methods over HTTP."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("data"), QStringLiteral("Data folder (system.db and one database per account set)."),
                      QStringLiteral("dir"), QStringLiteral("data")});
    parser.addOption({QStringLiteral("listen"), QStringLiteral("Address to listen on."), QStringLiteral("address"),
                      QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("TCP port."), QStringLiteral("port"),
                      QStringLiteral("605")});
    parser.process(app);

    QTextStream(stderr) << "tessaro-server: serving is not built yet\n";
    return 2;
}

}
