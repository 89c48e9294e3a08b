#include "client/app/ClientMain.h"

#include "client/windows/gallery/TfrmGallery.h"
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
    parser.addOption({QStringLiteral("screenshot"), QStringLiteral("Write a picture of the window to a PNG file."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("gallery"),
                      QStringLiteral("With --screenshot: picture the window foundation (grid, message, date ranges).")});
    parser.process(app);

    if (parser.isSet(QStringLiteral("screenshot")) && parser.isSet(QStringLiteral("gallery")))
        return RunGalleryScreenshots(parser.value(QStringLiteral("screenshot")));

    QTextStream(stderr) << "tessaro: the main window is not built yet\n";
    return 2;
}

}
