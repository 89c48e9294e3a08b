// The picture of a module's generated controls, and the metadata straight from the system-data
// folder that it is made from without a server.
#include "ControlsTestSupport.h"

#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/TfrmControlsPreview.h"
#include "client/windows/grid/TDBGrid.h"

#include <QImage>

using namespace tessaro;
using namespace tessaro::test;

TEST(SystemDataFolderRegistry, BuildsTheShippedModules)
{
    QString error;
    auto registry = BuildRegistryFromSystemDataFolder(QStringLiteral(TESSARO_SOURCE_DIR "/systemdata"), &error);
    ASSERT_TRUE(registry) << error.toStdString();
    const TModuleClass *order = registry->GetModuleByCode(u"frmPurchaseOrder");
    ASSERT_TRUE(order);
    EXPECT_EQ(order->ModuleTypeCode, QStringLiteral("Order"));
    EXPECT_EQ(order->ParentOrderNoField, QStringLiteral("ParentOrderNo"));
    EXPECT_TRUE(registry->GetModuleField(order->ModuleNo, 2, u"Quantity"));
    EXPECT_GT(registry->moduleCount(), 100);
    EXPECT_TRUE(registry->problems().isEmpty()) << registry->problems().join(u'\n').toStdString();

    // A folder that is no system data: the reason, file and line.
    TempDir empty;
    EXPECT_FALSE(BuildRegistryFromSystemDataFolder(empty.path(), &error));
    EXPECT_FALSE(error.isEmpty());
}

class ControlsPreview : public ControlsTest
{
};

TEST_F(ControlsPreview, PictureOfADocumentsGeneratedWindow)
{
    TfrmControlsPreview preview(QStringLiteral("frmPurchaseOrder"));
    ASSERT_TRUE(preview.MP);
    // Search panel, edit panel bound to a sample record, detail grid with sums.
    EXPECT_TRUE(preview.searchPanel()->findChild<QWidget *>(QStringLiteral("dynamic_Search_OrderDate_2")));
    EXPECT_TRUE(preview.editPanel()->findChild<QWidget *>(QStringLiteral("dynamicSupplierName")));
    ASSERT_TRUE(preview.grid()->dataSet());
    EXPECT_EQ(preview.grid()->dataSet()->rowCount(), 4);
    EXPECT_FALSE(preview.grid()->footerText(preview.grid()->gridColumn(QStringLiteral("Quantity"))).isEmpty());

    const QString file = m_temp.file(QStringLiteral("po.png"));
    QString error;
    ASSERT_EQ(RenderControlsPreview(file, QStringLiteral("frmPurchaseOrder"), &error), 0) << error.toStdString();
    QImage image(file);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 1000);
    EXPECT_GE(image.height(), 600);
    // Not a blank picture: the red caption of a required field is there.
    bool red = false;
    for (int y = 0; y < image.height() && !red; y += 2) {
        for (int x = 0; x < image.width() && !red; ++x) {
            const QColor c = image.pixelColor(x, y);
            red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    }
    EXPECT_TRUE(red);

    EXPECT_EQ(RenderControlsPreview(file, QStringLiteral("frmNoSuchModule"), &error), 2);
    EXPECT_TRUE(error.contains(QStringLiteral("frmNoSuchModule")));
}
