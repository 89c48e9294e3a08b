/*
 * Holds one replaceable callback per service: pop-ups, referenced rows, operator names, the colour
 * chooser, the picture chooser and the caption editor. Each setter stores its callback in a static
 * slot chosen by its std::function type through storage<T>. Each entry point checks whether that
 * slot is empty and otherwise falls back to a built-in default. Installing an empty function
 * therefore brings the default behaviour back.
 */
#include "client/windows/controls/FieldControlHooks.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/windows/base/TranslateText.h"
#include "client/app/Modules.h"

#include <QColorDialog>
#include <QFileDialog>

namespace tessaro {

namespace {

// There is one static per distinct T. The six hook aliases all have different signatures, so each
// has its own slot; a new hook with the same signature as an existing one would share that slot.
template<typename T>
T &storage()
{
    static T value;
    return value;
}

}

void setPopUpHandler(PopUpHandler handler)
{
    storage<PopUpHandler>() = std::move(handler);
}

bool RunPopUp(const PopUpRequest &request)
{
    const PopUpHandler &h = storage<PopUpHandler>();
    // With no handler installed the result is false, which callers read as "nothing chosen".
    return h ? h(request) : false;
}

void setReferencedRowsSource(ReferencedRowsSource source)
{
    storage<ReferencedRowsSource>() = std::move(source);
}

const DataSet *ReferencedRows(int moduleNo, bool refresh)
{
    // An installed source replaces the library lookup completely, including how refresh is
    // treated.
    if (const ReferencedRowsSource &s = storage<ReferencedRowsSource>())
        return s(moduleNo, refresh);
    // System modules come with the system data and are open after the login; user modules are
    // loaded (or synchronised, `refresh`) from the server on first use.
    cache::BaseDataLibrary &library = cache::baseDataLibrary();
    const cache::BaseDataTable *entry = library.entryOf(moduleNo);
    if (!entry)
        return nullptr;
    // Modules numbered up to 9999 are only read when they are already open, and refresh is ignored
    // for them. For example, module 120 that is not open gives null, while module 10001 goes to
    // GetModuleTable(10001, refresh).
    if (moduleNo <= 9999)
        return entry->isOpen() ? &entry->dataSet() : nullptr;
    const cache::BaseDataTable *table = library.GetModuleTable(moduleNo, refresh);
    return table ? &table->dataSet() : nullptr;
}

void setOperatorNameSource(OperatorNameSource source)
{
    storage<OperatorNameSource>() = std::move(source);
}

QString OperatorName(const QString &code)
{
    // An installed source that returns an empty name falls through to the built-in table below,
    // not to the cached "frmOperatorType" rows.
    if (const OperatorNameSource &s = storage<OperatorNameSource>()) {
        const QString name = s(code);
        if (!name.isEmpty())
            return TranslateText(name);
    } else if (const TModuleClass *m = GetModuleByCode(u"frmOperatorType")) {
        if (const DataSet *rows = ReferencedRows(m->ModuleNo)) {
            const int codeColumn = rows->fieldIndex(u"OperatorTypeCode");
            const int nameColumn = rows->fieldIndex(u"OperatorTypeName");
            // The column checks sit in the loop condition, so no row is scanned when either column
            // is missing. Rows with a null name are skipped, and the first match wins.
            for (int r = 0; codeColumn >= 0 && nameColumn >= 0 && r < rows->rowCount(); ++r) {
                if (rows->keyText(r, codeColumn) == code && !rows->isNull(r, nameColumn))
                    return TranslateText(rows->keyText(r, nameColumn));
            }
        }
    }
    // The names of the shipped operator table.
    static const QHash<QString, QString> builtIn{
        {QStringLiteral("="), QStringLiteral("等于")},          {QStringLiteral(">="), QStringLiteral("大于等于")},
        {QStringLiteral("<="), QStringLiteral("小于等于")},     {QStringLiteral("Between"), QStringLiteral("介于")},
        {QStringLiteral("ABC****"), QStringLiteral("开头是")}, {QStringLiteral("****ABC"), QStringLiteral("结尾是")},
        {QStringLiteral("**ABC**"), QStringLiteral("包含")},    {QStringLiteral("<>"), QStringLiteral("不等于")},
    };
    // An unknown code is shown as itself after passing through TranslateText.
    return TranslateText(builtIn.value(code, code));
}

void setColorChooser(ColorChooser chooser)
{
    storage<ColorChooser>() = std::move(chooser);
}

std::optional<QColor> ChooseColor(QWidget *parent, const QColor &initial)
{
    if (const ColorChooser &c = storage<ColorChooser>())
        return c(parent, initial);
    const QColor chosen = QColorDialog::getColor(initial, parent, QString(), QColorDialog::DontUseNativeDialog);
    // QColorDialog returns an invalid colour when the user cancels, and that is mapped to nullopt.
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

void setPictureFileChooser(PictureFileChooser chooser)
{
    storage<PictureFileChooser>() = std::move(chooser);
}

QString ChoosePictureFile(QWidget *parent, const QStringList &extensions)
{
    if (const PictureFileChooser &c = storage<PictureFileChooser>())
        return c(parent, extensions);
    QStringList patterns;
    for (const QString &e : extensions)
        patterns << QStringLiteral("*.") + e;
    const QString filter = patterns.isEmpty() ? QString() : TranslateText("图片") + QStringLiteral(" (") + patterns.join(u' ') + u')';
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter, nullptr, QFileDialog::DontUseNativeDialog);
}

void setUserCaptionEditor(UserCaptionEditor editor)
{
    storage<UserCaptionEditor>() = std::move(editor);
}

const UserCaptionEditor &userCaptionEditor()
{
    // Callers receive a reference to the slot and test it each time they use it, so an editor
    // installed later is still picked up by caption menus that already exist.
    return storage<UserCaptionEditor>();
}

}
