#include "tools/call/CallMain.h"

#include "tessaro/version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace tessaro::call {

int callMain(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessaro-call"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(ProjectVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Calls one method of a Tessaro server by name with typed arguments and prints the result."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("host"), QStringLiteral("Server host."), QStringLiteral("host"),
                      QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Server port."), QStringLiteral("port"),
                      QStringLiteral("605")});
    parser.addPositionalArgument(QStringLiteral("method"), QStringLiteral("Server method name."));
    parser.addPositionalArgument(QStringLiteral("args"), QStringLiteral("Arguments in catalogue order."),
                                 QStringLiteral("[args...]"));
    parser.process(app);

    QTextStream(stderr) << "tessaro-call: calling is not built yet\n";
    return 2;
}

}
