// The two-key list editor against a real server: a self-made material's components are added,
// given quantities, saved, reduced, and a list that would contain its own item is refused.
#include "client/cache/CacheTestSupport.h"
#include "SelectionTestSupport.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/cache/SystemDataCache.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/selection/SelectionSource.h"
#include "client/selection/StructureView.h"
#include "client/selection/TBaseDataWithTwoKeyFieldClass.h"
#include "client/selection/TSelectMultiItemObject.h"
#include "client/windows/grid/TDBGrid.h"
#include "core/data/Packet.h"
#include "client/app/Modules.h"

#include <QTimer>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Runs against a started server with the "parts" account set, logged in as employee 1 with the
// system flag. Three self-made materials are created as the items whose component lists are
// edited.
class TwoKeyListServerTest : public WindowTest, public CacheFixtureBase
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The provider is cleared so that no test sources are served.
        setSelectionSourceProvider({});
        ASSERT_TRUE(startServer()) << server.output().toStdString();
        ASSERT_TRUE(openAccountSet(QStringLiteral("parts")));
        pointClient();
        ASSERT_EQ(remote::InterfaceEmployeeLogin(1, QStringLiteral("pw")), 0);
        loginState().EmployeeNo = 1;
        loginState().EmployeeSystemFlag = true;
        cache = std::make_unique<cache::SystemDataCache>(cacheFolder());
        ASSERT_TRUE(cache->LoadSystemData().error.isEmpty());
        // The library is built over the loaded cache; the component list module is then looked up
        // by code and must exist.
        cache::baseDataLibrary().create(*CurrentModuleRegistry(), cache.get());
        list = GetModuleByCode(u"frmSelfMadeMaterialComponent");
        ASSERT_TRUE(list);
        a = addMaterial("A01");
        b = addMaterial("B01");
        c = addMaterial("C01");
    }

    void TearDown() override
    {
        cache::baseDataLibrary().clear();
        WindowTest::TearDown();
    }

    QString addMaterial(const char *code)
    {
        // MaterialNo is left unset; the server assigns it and returns it as the key.
        DataSet record({*FieldDef::fromSqlType(QStringLiteral("MaterialNo"), QStringLiteral("int")),
                        *FieldDef::fromSqlType(QStringLiteral("MaterialCode"), QStringLiteral("varchar(255)")),
                        *FieldDef::fromSqlType(QStringLiteral("MaterialName"), QStringLiteral("nvarchar(3072)")),
                        *FieldDef::fromSqlType(QStringLiteral("MaterialSourceTypeNo"), QStringLiteral("int"))});
        record.appendRow();
        record.setText(0, 1, QString::fromLatin1(code));
        record.setText(0, 2, QStringLiteral("半成品") + QString::fromLatin1(code));
        // Every material gets source type 2.
        record.setInt32(0, 3, 2);
        QString key;
        QString another;
        // SaveBaseData must return 0; the new key is returned and later used as the item number in
        // conditions.
        EXPECT_EQ(remote::SaveBaseData(GetModuleByCode(u"frmSelfMadeMaterial")->ModuleNo, QByteArray(), encodePacket(record),
                                       key, another),
                  0);
        return key;
    }

    // "material key=quantity" of the stored components of an item, sorted.
    QStringList components(const QString &item)
    {
        DataSet rows;
        // The condition is text appended to the module's query, so the item key is joined in
        // directly.
        const QByteArray packet = remote::InterfaceGetModuleSqlData(list->ModuleNo, 1, QStringLiteral(" and a.SelfMadeMaterialNo=") + item,
                                                                    QString());
        EXPECT_EQ(decodePacket(packet, rows), QString());
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.keyText(r, rows.fieldIndex(u"MaterialNo")) + u'=' + rows.keyText(r, rows.fieldIndex(u"Quantity"));
        // Sorting makes the comparison independent of the order in which the server returns the
        // rows.
        out.sort();
        return out;
    }

    static int rowOfCode(const DataSet &rows, const QString &code)
    {
        const int column = rows.fieldIndex(u"MaterialCode");
        for (int r = 0; r < rows.rowCount(); ++r) {
            if (rows.text(r, column) == code)
                return r;
        }
        // -1 means the code is not among the rows, which the tests use to show a material is not
        // offered.
        return -1;
    }

    // In the open chooser: adds the offered row of a code and types its quantity.
    static void add(TSelectMultiItemObject *chooser, const QString &code, const QString &quantity)
    {
        // The offered row of the code is made current, then F4 moves it into the chosen list.
        chooser->sourceGrid()->locateSourceRow(rowOfCode(chooser->sourceRows(), code));
        pressKey(chooser, Qt::Key_F4);
        TDBGrid *chosen = chooser->selectedGrid();
        const int row = rowOfCode(chooser->selectedRows(), code);
        const QModelIndex cell = chosen->model()->index(chosen->gridRowOf(row),
                                                        chosen->gridColumn(chooser->selectedRows().fieldIndex(u"Quantity")));
        EXPECT_TRUE(chosen->model()->flags(cell) & Qt::ItemIsEditable);
        // The quantity is written through the model after checking the cell is editable, as typing
        // into it would require.
        EXPECT_TRUE(chosen->model()->setData(cell, quantity));
    }

    std::unique_ptr<cache::SystemDataCache> cache;
    const TModuleClass *list = nullptr;
    // Keys of materials A01, B01 and C01 as returned by the server.
    QString a, b, c;
};

}

TEST_F(TwoKeyListServerTest, ComponentsAreEditedAsAWhole)
{
    whenModalShows([](QWidget *w) {
        auto *chooser = qobject_cast<TSelectMultiItemObject *>(w);
        ASSERT_TRUE(chooser);
        EXPECT_TRUE(chooser->windowTitle().startsWith(QStringLiteral("修改【")));
        EXPECT_TRUE(chooser->windowTitle().endsWith(QStringLiteral(" - 半成品A01")));
        // The item itself is never offered.
        EXPECT_EQ(rowOfCode(chooser->sourceRows(), QStringLiteral("A01")), -1);
        add(chooser, QStringLiteral("B01"), QStringLiteral("2"));
        add(chooser, QStringLiteral("C01"), QStringLiteral("0.5"));
        // Ctrl+Return saves the whole list; the stored pairs must then be B=2 and C=0.5.
        pressKey(chooser, Qt::Key_Return, Qt::ControlModifier);
    });
    ASSERT_TRUE(TBaseDataWithTwoKeyFieldClass::EditSecondKeyList(*list, a)) << messages.errors.join(u'\n').toStdString();
    EXPECT_EQ(components(a), (QStringList{b + QStringLiteral("=2"), c + QStringLiteral("=0.5")}));

    // The list is loaded again; removing a row removes it on the server.
    whenModalShows([](QWidget *w) {
        auto *chooser = qobject_cast<TSelectMultiItemObject *>(w);
        EXPECT_EQ(chooser->selectedRows().rowCount(), 2);
        // B01 is already chosen, so it is not offered again.
        EXPECT_EQ(rowOfCode(chooser->sourceRows(), QStringLiteral("B01")), -1);
        chooser->selectedGrid()->locateSourceRow(rowOfCode(chooser->selectedRows(), QStringLiteral("C01")));
        // F5 removes the current chosen row C01, leaving only B=2 on the server after saving.
        pressKey(chooser, Qt::Key_F5);
        pressKey(chooser, Qt::Key_Return, Qt::ControlModifier);
    });
    ASSERT_TRUE(TBaseDataWithTwoKeyFieldClass::EditSecondKeyList(*list, a));
    EXPECT_EQ(components(a), (QStringList{b + QStringLiteral("=2")}));

    // B cannot hold A, which holds B: the server refuses and nothing is stored.
    messages.errors.clear();
    whenModalShows([](QWidget *w) {
        auto *chooser = qobject_cast<TSelectMultiItemObject *>(w);
        add(chooser, QStringLiteral("A01"), QStringLiteral("1"));
        pressKey(chooser, Qt::Key_Return, Qt::ControlModifier);
    });
    // Editing B and adding A, which already holds B, is refused by the server: one error, B has no
    // components and A is unchanged.
    EXPECT_FALSE(TBaseDataWithTwoKeyFieldClass::EditSecondKeyList(*list, b));
    EXPECT_EQ(messages.errors.size(), 1);
    EXPECT_TRUE(components(b).isEmpty());
    EXPECT_EQ(components(a), (QStringList{b + QStringLiteral("=2")}));

    // Esc saves nothing.
    whenModalShows([](QWidget *w) {
        auto *chooser = qobject_cast<TSelectMultiItemObject *>(w);
        add(chooser, QStringLiteral("C01"), QStringLiteral("9"));
        // Esc returns false and the added C01 with quantity 9 is never stored.
        pressKey(chooser, Qt::Key_Escape);
    });
    EXPECT_FALSE(TBaseDataWithTwoKeyFieldClass::EditSecondKeyList(*list, a));
    EXPECT_EQ(components(a), (QStringList{b + QStringLiteral("=2")}));

    // The structure view reads the lists from the library, names and source types completed.
    const StructureData structure = StructureData::fromLibrary();
    // The structure read from the library shows A's single component B with quantity 2, its code
    // and name filled in, and B with none.
    const QList<StructureComponent> parts = structure.componentsOf(a.toInt());
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].no, b.toInt());
    EXPECT_EQ(parts[0].code, QStringLiteral("B01"));
    EXPECT_EQ(parts[0].name, QStringLiteral("半成品B01"));
    EXPECT_EQ(parts[0].quantity, QStringLiteral("2"));
    EXPECT_FALSE(parts[0].sourceTypeName.isEmpty());
    EXPECT_TRUE(structure.componentsOf(b.toInt()).isEmpty());
}
