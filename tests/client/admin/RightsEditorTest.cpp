// The rights editor against a real server: an administrator edits the warehouse keeper's rights;
// "全选" and the column boxes leave empty rights empty; enabling a module placed on a map
// enables the map; the operation rights reach the employee's windows.
#include "../login/LoginTestSupport.h"

#include "client/admin/EmployeeRights.h"
#include "client/admin/TfrmEmployeeModuleOperationRight.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/grid/TDBGrid.h"
#include "core/data/Packet.h"
#include "client/app/Modules.h"

#include <QLabel>

namespace tessaro::test {
namespace {

class RightsEditorTest : public ClientFixture
{
protected:
    // The employee's module right on the server.
    static std::optional<bool> serverModuleRight(int employeeNo, int moduleNo)
    {
        const QByteArray packet = remote::InterfaceGetModuleSqlData(
            GetModuleByCode(u"frmEmployeeModuleRight")->ModuleNo, 1,
            QStringLiteral("EmployeeNo=%1 and ModuleNo=%2").arg(employeeNo).arg(moduleNo), QString());
        DataSet rows;
        if (packet.isNull() || !decodePacket(packet, rows).isEmpty() || rows.rowCount() != 1)
            return std::nullopt;
        const int c = rows.fieldIndex(u"EnabledFlag");
        return rows.kind(c) == FieldKind::Bool ? rows.boolValue(0, c) : rows.integerValue(0, c) != 0;
    }
};

TEST_F(RightsEditorTest, AnAdministratorGrantsAModuleAndItsMap)
{
    ASSERT_TRUE(unattendedLogin(QStringLiteral("1")));
    TfrmBase *form = nullptr;
    // 周国庆 (8) works in production and has no right rows yet: the editor creates them.
    ASSERT_TRUE(main->LoadTabForm(QStringLiteral("frmEmployeeModuleOperationRight"), QStringLiteral("8"), form));
    auto *editor = qobject_cast<TfrmEmployeeModuleOperationRight *>(form);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitFor([editor] {
        return editor->EmployeeModuleOperationRight_Object && editor->EmployeeModuleOperationRight_Object->EmployeeNo == 8;
    }));
    TEmployeeModuleOperationRightClass &rights = *editor->EmployeeModuleOperationRight_Object;
    EXPECT_EQ(rights.lblTitle->text(), QStringLiteral("【周国庆】员工操作权限"));
    EXPECT_FALSE(rights.btnSave->isEnabled());
    DataSet &grid = rights.dtsDetail;
    ASSERT_GT(grid.rowCount(), 0);
    // Maps have no row; every other module the employee has a right row for has one.
    const TModuleClass *manufacture = GetModuleByCode(u"frmGoodsManufactureOrder");
    const TModuleClass *map = GetModuleByCode(u"frmMapManufacture");
    ASSERT_NE(manufacture, nullptr);
    ASSERT_NE(map, nullptr);
    int row = -1;
    for (int r = 0; r < grid.rowCount(); ++r) {
        EXPECT_NE(grid.integerValue(r, 0), map->ModuleNo);
        if (grid.integerValue(r, 0) == manufacture->ModuleNo)
            row = r;
    }
    ASSERT_GE(row, 0);
    EXPECT_FALSE(grid.boolValue(row, grid.fieldIndex(u"EnabledFlag")));
    EXPECT_EQ(serverModuleRight(8, map->ModuleNo), std::optional<bool>(false));

    // A report allows only export and print: the other operations are empty and stay empty.
    const TModuleClass *report = GetModuleByCode(u"frmReportPurchaseOrder");
    int reportRow = -1;
    for (int r = 0; r < grid.rowCount(); ++r) {
        if (report && grid.integerValue(r, 0) == report->ModuleNo)
            reportRow = r;
    }
    ASSERT_GE(reportRow, 0);
    int emptyBefore = 0;
    for (int c = 5; c < grid.fieldCount(); ++c)
        emptyBefore += grid.isNull(reportRow, c) ? 1 : 0;
    EXPECT_GT(emptyBefore, 0);
    rights.setColumn(QStringLiteral("OperationRight_All"), true);
    int emptyAfter = 0;
    int checked = 0;
    for (int c = 5; c < grid.fieldCount(); ++c) {
        emptyAfter += grid.isNull(reportRow, c) ? 1 : 0;
        checked += !grid.isNull(reportRow, c) && grid.boolValue(reportRow, c) ? 1 : 0;
    }
    EXPECT_EQ(emptyAfter, emptyBefore);
    EXPECT_EQ(checked, grid.fieldCount() - 5 - emptyBefore);
    EXPECT_TRUE(rights.btnSave->isEnabled());
    rights.setColumn(QStringLiteral("OperationRight_All"), false);

    // Enable only the manufacture order: saving enables its map too.
    grid.setBool(row, grid.fieldIndex(u"EnabledFlag"), true);
    ASSERT_TRUE(rights.Save()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(serverModuleRight(8, manufacture->ModuleNo), std::optional<bool>(true));
    EXPECT_EQ(serverModuleRight(8, map->ModuleNo), std::optional<bool>(true));
}

TEST_F(RightsEditorTest, OperationRightsReachTheEmployeesWindows)
{
    // 刘芳 (6) keeps the warehouse (every operation) and looks at purchasing (export and print).
    ASSERT_TRUE(unattendedLogin(QStringLiteral("6"), QStringLiteral("123")));
    const TModuleClass *warehouse = GetModuleByCode(u"frmWarehouse");
    const TModuleClass *purchase = GetModuleByCode(u"frmPurchaseOrder");
    ASSERT_NE(warehouse, nullptr);
    ASSERT_NE(purchase, nullptr);
    auto has = [](const QList<OperationRight> &list, const QString &code) {
        for (const OperationRight &r : list) {
            if (r.OperationCode == code)
                return r.EnabledFlag;
        }
        return false;
    };
    const QList<OperationRight> warehouseRights = LoadEmployeeOperationRights(6, warehouse->ModuleNo);
    EXPECT_TRUE(has(warehouseRights, QStringLiteral("add")));
    const QList<OperationRight> purchaseRights = LoadEmployeeOperationRights(6, purchase->ModuleNo);
    EXPECT_TRUE(has(purchaseRights, QStringLiteral("print")));
    EXPECT_FALSE(has(purchaseRights, QStringLiteral("add")));
    EXPECT_TRUE(EmployeeModuleRight(purchase->ModuleNo));
    EXPECT_FALSE(EmployeeModuleRight(GetModuleByCode(u"frmCustomer")->ModuleNo));
    // The window base asks the same source.
    TfrmBase *form = nullptr;
    ASSERT_TRUE(main->LoadTabForm(QStringLiteral("frmWarehouse"), QString(), form));
    EXPECT_TRUE(form->GetOperationRight(QStringLiteral("add")));
    ASSERT_TRUE(main->LoadTabForm(QStringLiteral("frmPurchaseOrder"), QString(), form));
    EXPECT_TRUE(form->GetOperationRight(QStringLiteral("print")));
    EXPECT_FALSE(form->GetOperationRight(QStringLiteral("add")));
}

}
}
