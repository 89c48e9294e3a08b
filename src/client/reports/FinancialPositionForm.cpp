/*
 * Builds the fixed two-sided balance form and fills it from the server's balances. Two static line
 * tables describe the 44 rows of each side. The constructor writes both into one DataSet, the
 * asset side in columns 0 to 5 and the liability and equity side in columns 6 to 11, and records
 * each row's section colour per side. apply clears and fills the coded numbered lines and
 * computeSide sums each side; the undistributed profit line is then set to the difference of the
 * two sides' totals and the right side is summed again. Throughout, a non-null RowNo marks a
 * numbered line, while sums, totals, headings and blanks have none.
 */
#include "client/reports/FinancialPositionForm.h"

#include "client/windows/base/TranslateText.h"

#include <optional>

namespace tessaro {

namespace {

// One line of a side: H heading, I numbered item, S section sum, '-' blank, T a coded total line.
struct FormLine
{
    char kind;
    const char *name;
    // Matched against the server's Code, or one of Sum, TotalSum and TotalSum2; an empty code is
    // never filled from the server.
    const char *code;
    QRgb colour;  // 0: the window colour
};

// Rows with colour 0 get an invalid QColor, so the view's own background shows through.
constexpr QRgb Window = 0;

// The asset side, 44 rows.
const QList<FormLine> &assetLines()
{
    // Built once on first call. section appends a heading, the items, an optional 合计 sum line and
    // a blank, all in the section's colour.
    static const QList<FormLine> lines = [] {
        QList<FormLine> l;
        auto section = [&l](QRgb c, const char *heading, std::initializer_list<std::pair<const char *, const char *>> items,
                            bool sum) {
            l.append({'H', heading, "", c});
            for (const auto &[name, code] : items)
                l.append({'I', name, code, c});
            if (sum)
                l.append({'S', "合计", "Sum", c});
            l.append({'-', "", "", c});
        };
        // Each section takes 1 + items + (sum ? 1 : 0) + 1 rows: here 1 + 10 + 1 + 1 = 13. The
        // seven sections make 43 rows, and the total line makes 44.
        section(0xFFD7E4, "流动资产",
                {{"货币资金", "AccountAmount"}, {"应收票据", ""}, {"应收股利", ""}, {"应收利息", ""},
                 {"应收账款", "ReceivableAmount"}, {"其他应收款", ""}, {"预付账款", ""}, {"存货", ""},
                 {"待摊费用", ""}, {"其他流动资产", ""}},
                true);
        section(0xFFDAF1, "非流动资产",
                {{"可供出售金融资产", ""}, {"持有出售金融资产", ""}, {"持有至到期投资", ""}, {"投资性房地产", ""}}, true);
        section(0xFFD1DB, "长期投资", {{"长期投资", ""}}, false);
        section(0xFFDAF5, "固定资产",
                {{"固定资产原价", "FixedAssetsOriginalAmount"}, {"减：累计折旧", "FixedAssetsDepreciationAmount"},
                 {"固定资产净值", ""}, {"固定资产清理", ""}, {"在建工程", ""}, {"待处理固定资产净损失", ""}},
                true);
        section(0xFAD5D1, "无形资产及递延资产", {{"无形资产", ""}, {"长期待摊费用", ""}}, true);
        section(0xFFCCDE, "其他长期资产", {{"其他长期资产", ""}}, false);
        section(0xFFEBCB, "递延税项", {{"递延税款借项", ""}}, false);
        l.append({'T', "资产总计", "TotalSum", Window});
        return l;
    }();
    return lines;
}

// The liability and equity side, 44 rows.
const QList<FormLine> &debtLines()
{
    static const QList<FormLine> lines = [] {
        QList<FormLine> l;
        auto section = [&l](QRgb c, const char *heading, std::initializer_list<std::pair<const char *, const char *>> items,
                            bool sum) {
            l.append({'H', heading, "", c});
            for (const auto &[name, code] : items)
                l.append({'I', name, code, c});
            if (sum)
                l.append({'S', "合计", "Sum", c});
            l.append({'-', "", "", c});
        };
        section(0xD2FFC8, "流动负债",
                {{"短期借款", ""}, {"应付票据", ""}, {"应付账款", "PayableAmount"}, {"预收账款", ""}, {"其他应付款", ""},
                 {"应付工资", "PayableSalaryAmount"}, {"应付福利费", ""}, {"未交税金", ""}, {"未付利润", ""},
                 {"其他应交款", ""}, {"预提费用", ""}, {"预计负债", ""}, {"一年内到期的长期负债", ""}, {"其他流动负债", ""}},
                true);
        section(0xDBFFE6, "长期负债",
                {{"长期借款", ""}, {"应付债券", ""}, {"长期应付款", ""}, {"其他长期负债", ""}, {"其中：住房周转金", ""}}, true);
        section(0xE1FFF0, "递延税项", {{"递延税款贷项", ""}}, false);
        // This TotalSum ends the liability sections; computeSide resets its running total here, so
        // the equity TotalSum below starts from zero.
        l.append({'T', "负债总计", "TotalSum", Window});
        for (int i = 0; i < 4; ++i)
            l.append({'-', "", "", Window});
        const QRgb equity = 0xFFCED6;
        l.append({'H', "所有者权益", "", equity});
        for (const char *name : {"实收资本", "资本公积", "盈余公积", "其中：公益金"})
            l.append({'I', name, "", equity});
        l.append({'I', "未分配利润", "UndistributedProfit", equity});
        // Because the total was reset after the liability total, this line sums only the five
        // equity items.
        l.append({'T', "合计", "TotalSum", equity});
        for (int i = 0; i < 3; ++i)
            l.append({'-', "", "", Window});
        // TotalSum2 is never reset before this row, so it covers all 25 numbered lines of the
        // right side.
        l.append({'T', "负债及所有者权益总计", "TotalSum2", Window});
        return l;
    }();
    return lines;
}

// Two passes give columns 0..5 for Asset and 6..11 for Debt, the order that the base offsets 0 and
// 6 in the methods below depend on; each amount is a numeric(18,2) field.
QList<FieldDef> formFields()
{
    QList<FieldDef> fields;
    for (const char *side : {"Asset", "Debt"}) {
        const QString s = QLatin1String(side);
        fields << FieldDef::make(s + QStringLiteral("Code"), FieldKind::Text)
               << FieldDef::make(s + QStringLiteral("Name"), FieldKind::Text)
               << FieldDef::make(s + QStringLiteral("RowNo"), FieldKind::Int32);
        for (const char *amount : {"BeginningAmount", "Amount", "EndingAmount"}) {
            FieldDef f = *FieldDef::fromSqlType(s + QLatin1String(amount), QStringLiteral("numeric(18,2)"));
            fields << f;
        }
    }
    return fields;
}

// A null cell or a missing column (negative index) gives nullopt. A Currency column is read
// directly, and any other kind is parsed from its key text.
std::optional<Currency> amountAt(const DataSet &rows, int row, int column)
{
    if (column < 0 || rows.isNull(row, column))
        return std::nullopt;
    if (rows.kind(column) == FieldKind::Currency)
        return rows.currencyValue(row, column);
    return Currency::parse(rows.keyText(row, column));
}

// A null cell is false. A text is false when, after trimming, it is empty, "0", any case of
// "false" or 否, so " TRUE " is true and " 0 " is false.
bool truth(const DataSet &rows, int row, int column)
{
    if (rows.isNull(row, column))
        return false;
    switch (rows.kind(column)) {
    case FieldKind::Bool: return rows.boolValue(row, column);
    case FieldKind::Int32:
    case FieldKind::Int64: return rows.integerValue(row, column) != 0;
    default: {
        const QString t = rows.keyText(row, column).trimmed();
        return !(t.isEmpty() || t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
                 || t == QStringLiteral("否"));
    }
    }
}

// Sums and differences are taken on the raw Currency values.
Currency plus(Currency a, Currency b) { return Currency::fromRaw(a.raw() + b.raw()); }
Currency minus(Currency a, Currency b) { return Currency::fromRaw(a.raw() - b.raw()); }

}

FinancialPositionForm::FinancialPositionForm()
    : m_rows(formFields())
{
    // The asset side appends the rows; the liability side then walks the same rows from the
    // first, writing its lines. The line counter runs on from one side into the other.
    int number = 0;
    const QList<FormLine> &assets = assetLines();
    const QList<FormLine> &debts = debtLines();
    Q_ASSERT(assets.size() == RowCount && debts.size() == RowCount);
    for (int side = 0; side < 2; ++side) {
        const QList<FormLine> &lines = side == 0 ? assets : debts;
        const int base = side == 0 ? 0 : 6;
        for (int r = 0; r < RowCount; ++r) {
            const FormLine &line = lines[r];
            // Only the asset pass appends rows. The second pass writes into those same rows, which
            // is why both lists must hold RowCount lines, as asserted above.
            if (side == 0)
                m_rows.appendRow();
            (side == 0 ? m_assetColours : m_debtColours).append(line.colour ? QColor(line.colour) : QColor());
            // Blank lines leave every cell null, so they are neither numbered nor coded.
            if (line.kind == '-')
                continue;
            // Headings get an empty but non-null code, which computeSide treats as a plain break
            // that ends the current section.
            m_rows.setText(r, base + 0, QString::fromUtf8(line.code));
            const QString name = TranslateText(QString::fromUtf8(line.name));
            m_rows.setText(r, base + 1, line.kind == 'I' ? QStringLiteral("    ") + name : name);
            // The counter is not reset between passes: the 25 asset items are numbered 1 to 25 and
            // the right side's 25 items 26 to 50.
            if (line.kind == 'I')
                m_rows.setInt32(r, base + 2, ++number);
        }
    }
}

bool FinancialPositionForm::apply(const DataSet &serverRows)
{
    const int code = serverRows.fieldIndex(u"Code"), isAsset = serverRows.fieldIndex(u"IsAsset");
    const int begin = serverRows.fieldIndex(u"BeginningAmount"), end = serverRows.fieldIndex(u"EndingAmount");
    // When a column is missing, false is returned before any cell is touched.
    if (code < 0 || isAsset < 0 || begin < 0 || end < 0)
        return false;
    // Clears the three amount cells first, so a value the server leaves out stays null. The change
    // column needs both ends: begin 100 and end 130 give 30, while begin alone leaves the change
    // null.
    auto setAmounts = [this](int row, int base, std::optional<Currency> b, std::optional<Currency> e) {
        for (int i = 0; i < 3; ++i)
            m_rows.setNull(row, base + 3 + i);
        if (b)
            m_rows.setCurrency(row, base + 3, *b);
        if (b && e)
            m_rows.setCurrency(row, base + 4, minus(*e, *b));
        if (e)
            m_rows.setCurrency(row, base + 5, *e);
    };
    // Every coded line shows what this answer says; a code it leaves out has no balance.
    for (int r = 0; r < m_rows.rowCount(); ++r)
        for (int base : {0, 6})
            if (!m_rows.isNull(r, base + 2) && !m_rows.text(r, base).isEmpty())
                setAmounts(r, base, std::nullopt, std::nullopt);
    for (int s = 0; s < serverRows.rowCount(); ++s) {
        // Server rows with no code are skipped, so form lines with an empty code never take a
        // balance.
        if (serverRows.isNull(s, code) || serverRows.text(s, code).isEmpty())
            continue;
        const QString c = serverRows.text(s, code);
        const bool asset = truth(serverRows, s, isAsset);
        const int base = asset ? 0 : 6;
        // Every matching numbered line on the chosen side is set. When the server sends a code
        // twice, the later row wins, because setAmounts clears the cells first.
        for (int r = 0; r < m_rows.rowCount(); ++r) {
            // Only numbered lines take balances (never a sum line, whatever the code).
            if (m_rows.isNull(r, base) || m_rows.isNull(r, base + 2) || m_rows.text(r, base) != c)
                continue;
            setAmounts(r, base, amountAt(serverRows, s, begin), amountAt(serverRows, s, end));
        }
    }
    // The undistributed profit is the form's own: it balances the two sides.
    for (int r = 0; r < m_rows.rowCount(); ++r)
        if (!m_rows.isNull(r, 6) && m_rows.text(r, 6) == QLatin1String("UndistributedProfit"))
            setAmounts(r, 6, Currency(), Currency());
    // This first pass gives both sides' totals with the profit line at zero.
    computeSide(true);
    computeSide(false);
    // Undistributed profit = total assets - total liabilities, then the right side again.
    int assetTotal = -1, debtTotal = -1, profit = -1;
    // The search keeps the first TotalSum on the right, which is the liability total and not the
    // equity one.
    for (int r = 0; r < m_rows.rowCount(); ++r) {
        if (assetTotal < 0 && !m_rows.isNull(r, 0) && m_rows.text(r, 0) == QLatin1String("TotalSum"))
            assetTotal = r;
        if (debtTotal < 0 && !m_rows.isNull(r, 6) && m_rows.text(r, 6) == QLatin1String("TotalSum"))
            debtTotal = r;
        if (!m_rows.isNull(r, 6) && m_rows.text(r, 6) == QLatin1String("UndistributedProfit"))
            profit = r;
    }
    // Example: an asset total end of 1000 and a liability total end of 600 give a profit end of
    // 400. The second computeSide then carries that into the equity sum and TotalSum2.
    if (assetTotal >= 0 && debtTotal >= 0 && profit >= 0) {
        for (int i = 0; i < 3; ++i) {
            const Currency a = amountAt(m_rows, assetTotal, 3 + i).value_or(Currency());
            const Currency d = amountAt(m_rows, debtTotal, 9 + i).value_or(Currency());
            // Applied to all three columns, so the profit's change is the difference of the two
            // totals' changes.
            m_rows.setCurrency(profit, 9 + i, minus(a, d));
        }
        computeSide(false);
    }
    return true;
}

// Walks one side top to bottom with three running begin/end pairs. section restarts at every
// non-numbered row, total restarts after each TotalSum row, and total2 restarts after each
// TotalSum2 row. An empty amount counts as zero.
void FinancialPositionForm::computeSide(bool asset)
{
    const int base = asset ? 0 : 6;
    struct Pair
    {
        Currency begin, end;
        void add(Currency b, Currency e) { begin = plus(begin, b); end = plus(end, e); }
    };
    Pair section, total, total2;
    auto put = [&](int r, const Pair &p, bool emptyWhenZero) {
        // The change is derived as end - begin and is not summed from the items' change cells.
        const Currency values[3] = {p.begin, minus(p.end, p.begin), p.end};
        for (int i = 0; i < 3; ++i) {
            // Only section sums (Sum rows) blank a zero value; totals always show a number.
            if (emptyWhenZero && values[i].isZero())
                m_rows.setNull(r, base + 3 + i);
            else
                m_rows.setCurrency(r, base + 3 + i, values[i]);
        }
    };
    for (int r = 0; r < m_rows.rowCount(); ++r) {
        const bool numbered = !m_rows.isNull(r, base + 2);
        const QString code = m_rows.isNull(r, base) ? QString() : m_rows.text(r, base);
        if (numbered) {
            const Currency b = amountAt(m_rows, r, base + 3).value_or(Currency());
            const Currency e = amountAt(m_rows, r, base + 5).value_or(Currency());
            section.add(b, e);
            total.add(b, e);
            total2.add(b, e);
            continue;
        }
        if (code == QLatin1String("Sum")) {
            put(r, section, true);
        } else if (code == QLatin1String("TotalSum")) {
            put(r, total, false);
            total = Pair();
        } else if (code == QLatin1String("TotalSum2")) {
            put(r, total2, false);
            total2 = Pair();
        }
        // Any non-numbered row, a heading or blank included, starts a new section.
        section = Pair();
    }
}

QColor FinancialPositionForm::colourEntry(int row, int entry) const
{
    // Entries 0 to 4 take the asset colour, 5 is always invalid, and 6 to 10 take the right side's
    // colour. An out-of-range row or entry gives an invalid colour.
    if (row < 0 || row >= m_rows.rowCount() || entry < 0 || entry > 10)
        return {};
    if (entry < 5)
        return m_assetColours.value(row);
    if (entry == 5)
        return {};
    return m_debtColours.value(row);
}

QColor FinancialPositionForm::cellColour(int row, int column) const
{
    // Column c uses entry c - 1: columns 1 to 5 get the asset colour, column 6 (DebtCode) none,
    // and columns 7 to 11 the right side's colour.
    return column <= 0 ? QColor() : colourEntry(row, column - 1);
}

}
