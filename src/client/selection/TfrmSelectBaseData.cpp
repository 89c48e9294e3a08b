/*
 * Runs the selection window over one module's rows, which belong to the shared base-data library:
 * a search box narrows them, and choosing logs the chosen key and closes the window. setSource
 * binds the rows and empties the base list, so prepareRows must follow it; prepareRows builds the
 * base list from the fixed condition, the field-value presets and the sort, and builds the word
 * index. applySearch then keeps the base rows that match the typed words and hands them to the
 * model, after a short delay for large lists. A library listener binds the source again when the
 * module's table is synchronised, keeping the current key, and showEvent places the current row.
 */
#include "client/selection/TfrmSelectBaseData.h"

#include "client/basedata/list/BaseDataEditRunner.h"
#include "client/cache/BaseDataLibrary.h"
#include "core/metadata/ModuleClass.h"
#include "client/app/Modules.h"

#include "client/selection/RecentSelections.h"
#include "client/selection/SelectionGridView.h"
#include "client/windows/base/RecentLog.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/messages/MessageOperations.h"
#include "core/sql/ConditionFilter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

namespace {

// Name under which the last chosen key of each module is logged by choose and read back by
// showEvent.
const QString LastSelectedKey = QStringLiteral("LastSelected_KeyFieldValue");
// From 50000 base rows on, a change of the search text waits 20 ms, so quick typing costs one
// search; smaller lists search on each change.
constexpr int LargeListRows = 50000;
constexpr int LargeListDelayMs = 20;

// A fixed condition may be written as a continuation (" and a.X=1"), as the statements take it.
QString conditionText(const QString &condition)
{
    QString text = condition.trimmed();
    if (text.startsWith(QLatin1String("and "), Qt::CaseInsensitive) || text.startsWith(QLatin1String("and("), Qt::CaseInsensitive))
        text = text.mid(3).trimmed();
    return text;
}

// Field name of a preset without its table alias ("a.GoodsName" -> "GoodsName").
QString presetField(const QString &name)
{
    const qsizetype dot = name.indexOf(u'.');
    // A name without a dot is kept whole.
    return (dot < 0 ? name : name.mid(dot + 1)).trimmed();
}

}

TfrmSelectBaseData::TfrmSelectBaseData(QWidget *parent)
    : TfrmBase(parent)
    , m_model(new SelectionListModel(this))
    , m_grid(new SelectionGridView(this))
    , m_search(new QLineEdit(this))
    , m_count(new QLabel(this))
    , m_select(new QPushButton(TranslateText("选择") + QStringLiteral(" (Enter)"), this))
    , m_close(new QPushButton(TranslateText("关闭") + QStringLiteral(" (Esc)"), this))
    , m_add(new QPushButton(TranslateText("新增") + QStringLiteral(" (F2)"), this))
    , m_searchTimer(new QTimer(this))
{
    m_grid->setObjectName(QStringLiteral("dbgDetail"));
    m_grid->setSelectionModel(m_model);
    m_search->setObjectName(QStringLiteral("edtSelectFilter"));
    m_search->setPlaceholderText(TranslateText("输入编码或名称筛选") + QStringLiteral(" (F3)"));
    m_search->setClearButtonEnabled(true);
    // The filter forwards navigation keys from the search box to the grid (eventFilter).
    m_search->installEventFilter(this);
    m_count->setObjectName(QStringLiteral("lblSelectCount"));
    m_select->setObjectName(QStringLiteral("btnSelect"));
    m_select->setFixedSize(104, 32);
    m_close->setObjectName(QStringLiteral("btnClose"));
    m_close->setFixedSize(104, 32);
    m_add->setObjectName(QStringLiteral("btnAdd"));
    m_add->setFixedSize(104, 32);
    m_add->setProperty("ImageIndex", 0);
    // Hidden until showEvent decides whether adding is allowed.
    m_add->hide();
    m_searchTimer->setSingleShot(true);

    auto *top = new QHBoxLayout;
    top->addWidget(m_search, 1);
    top->addWidget(m_count);
    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    bottom->setFixedHeight(34);
    auto *buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(124, 1, 8, 1);
    buttons->addWidget(m_select);
    buttons->addWidget(m_close);
    buttons->addSpacing(24);
    buttons->addWidget(m_add);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addWidget(bottom);

    addComponent(m_search);
    addComponent(m_grid);
    addComponent(m_select);
    addComponent(m_close);
    addComponent(m_add);

    // Programmatic setText also reaches textEdited, so setSearchText searches too.
    connect(m_search, &QLineEdit::textChanged, this, &TfrmSelectBaseData::textEdited);
    connect(m_searchTimer, &QTimer::timeout, this, &TfrmSelectBaseData::applySearch);
    connect(m_grid, &SelectionGridView::chosen, this, &TfrmSelectBaseData::choose);
    connect(m_grid, &SelectionGridView::typedText, this, &TfrmSelectBaseData::typedIntoGrid);
    connect(m_grid, &SelectionGridView::titleClicked, this, &TfrmSelectBaseData::sortByColumn);
    connect(m_select, &QPushButton::clicked, this, &TfrmSelectBaseData::choose);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_add, &QPushButton::clicked, this, &TfrmSelectBaseData::addRecord);
    if (m_grid->selectionModel()) {
        connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
            const int row = currentSourceRow();
            const SelectionSource &s = m_model->source();
            // The key is stored while the row number is still valid, because after a
            // synchronisation the row numbers may point at other records.
            m_currentKey = row >= 0 && s.isValid() && row < s.rows->rowCount() ? s.keyTextOf(row) : QString();
        });
    }
    // The rows are the library's: when a synchronisation moves them, the list takes them anew
    // before anything paints the old row numbers.
    m_libraryListener = cache::baseDataLibrary().addTableListener([this](int moduleNo) {
        const SelectionSource &s = m_model->source();
        // -1 drops any bound source instead of rebuilding it.
        if (moduleNo == -1) {
            if (s.isValid())
                setSource(SelectionSource{});
            return;
        }
        if (!s.isValid() || moduleNo != s.moduleNo)
            return;
        // The current row number is the old one now: the key kept when it became current counts.
        const QString key = m_currentKey;
        // The source is looked up again by module code; when it is gone the window is left with no
        // source.
        if (const auto fresh = SelectionSourceOf(s.moduleCode)) {
            setSource(*fresh);
            prepareRows();
            if (!key.isEmpty())
                locateKey(key);
        } else {
            setSource(SelectionSource{});
        }
    });
}

void TfrmSelectBaseData::addRecord()
{
    const SelectionSource &s = m_model->source();
    if (s.moduleNo <= 0 || !CanAddEdit)
        return;
    // The code is copied because `s` refers into the model, and its source can be replaced while
    // the edit window runs.
    const QString code = s.moduleCode;
    QString key;
    QString error;
    if (!OpenBaseDataEditOfModule(s.moduleNo, key, {}, error, false))
        return;
    // The library holds the new record now: show it among the rows and make it current.
    if (const auto fresh = SelectionSourceOf(code))
        setSource(*fresh);
    prepareRows();
    // When the search text hides the new record, the search is cleared and applied at once before
    // trying again; a record the fixed condition excludes stays unlocated.
    if (!locateKey(key)) {
        setSearchText(QString());
        applySearchNow();
        locateKey(key);
    }
}

TfrmSelectBaseData::~TfrmSelectBaseData()
{
    cache::baseDataLibrary().removeTableListener(m_libraryListener);
}

void TfrmSelectBaseData::setSource(const SelectionSource &source)
{
    // Only the same module code over the same rows keeps the sort and the search text.
    const bool sameModule = source.moduleCode == m_model->source().moduleCode && source.rows == m_model->source().rows;
    if (!sameModule) {
        m_sort.clear();
        // Blocked so that clearing the text does not search while the model still holds the old
        // source.
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    // The ticking setting is carried over the model's rebinding.
    const bool ticking = m_model->tickingEnabled();
    m_model->setSource(source);
    m_model->setTickingEnabled(ticking);
    // The shown rows and the base list no longer match the new source until prepareRows runs.
    m_shownValid = false;
    m_base.clear();
    setWindowTitle(selectTitle());
}

QString TfrmSelectBaseData::selectTitle() const
{
    return TranslateText("选择") + QStringLiteral("【") + TranslateText(m_model->source().moduleName) + QStringLiteral("】");
}

void TfrmSelectBaseData::InitForm()
{
    TfrmBase::InitForm();
    setWindowTitle(selectTitle());
}

void TfrmSelectBaseData::AfterFormShow()
{
    TfrmBase::AfterFormShow();
}

void TfrmSelectBaseData::setCanMultiSelect(bool on)
{
    m_model->setTickingEnabled(on);
    // Turning it off also drops the ticks, so chosenRows falls back to the current row.
    if (!on)
        m_model->clearTicks();
}

bool TfrmSelectBaseData::canMultiSelect() const
{
    return m_model->tickingEnabled();
}

QString TfrmSelectBaseData::prepareRows()
{
    m_searchTimer->stop();
    m_base.clear();
    m_shownValid = false;
    const DataSet *ds = m_model->source().rows;
    QString error;
    if (ds) {
        m_base = ds->allRows();
        const QString condition = conditionText(FixedSQLCondition());
        if (!condition.isEmpty()) {
            sql::ConditionError conditionError;
            const auto filter = sql::ConditionFilter::compile(condition, *ds, &conditionError);
            // A condition that does not compile leaves the base list empty, and its message is the
            // return value.
            if (!filter) {
                error = conditionError.message();
                m_base.clear();
            } else {
                m_base = ds->filterRows(filter->predicate(), &m_base);
            }
        }
        // Each preset has the form "field=value" and narrows what the previous steps left:
        // "a.GoodsName=bolt" keeps rows whose GoodsName contains "bolt" in any case. Non-text
        // columns must equal the value as key text or as display text. Presets without a name,
        // with an unknown column, or with an empty value are skipped.
        for (const QString &preset : std::as_const(SearchByFieldValueList)) {
            const qsizetype eq = preset.indexOf(u'=');
            if (eq <= 0 || m_base.empty())
                continue;
            const int column = ds->fieldIndex(presetField(preset.left(eq)));
            if (column < 0)
                continue;
            const QString value = preset.mid(eq + 1).trimmed();
            if (value.isEmpty())
                continue;
            if (ds->kind(column) == FieldKind::Text) {
                m_base = ds->filterRows([column, value](const DataSet &d, int r) {
                    return !d.isNull(r, column) && d.text(r, column).contains(value, Qt::CaseInsensitive);
                }, &m_base);
            } else {
                m_base = ds->filterRows([column, value](const DataSet &d, int r) {
                    return d.keyText(r, column) == value || d.displayText(r, column) == value;
                }, &m_base);
            }
        }
        // A sort from a title click is applied again to the rebuilt list.
        if (!m_sort.isEmpty())
            ds->sortRows(m_base, m_sort);
        // Built now, so no keystroke waits for it.
        ensureIndex();
    }
    applySearch();
    return error;
}

QString TfrmSelectBaseData::searchText() const
{
    return m_search->text();
}

void TfrmSelectBaseData::setSearchText(const QString &text)
{
    m_search->setText(text);
}

int TfrmSelectBaseData::searchDelayMs() const
{
    // A delay set from outside (0 or more) replaces the row-count rule.
    if (m_delayOverride >= 0)
        return m_delayOverride;
    return int(m_base.size()) >= LargeListRows ? LargeListDelayMs : 0;
}

bool TfrmSelectBaseData::searchPending() const
{
    return m_searchTimer->isActive();
}

void TfrmSelectBaseData::applySearchNow()
{
    m_searchTimer->stop();
    applySearch();
}

void TfrmSelectBaseData::textEdited()
{
    const int delay = searchDelayMs();
    if (delay <= 0)
        applySearch();
    else
        m_searchTimer->start(delay);
}

void TfrmSelectBaseData::typedIntoGrid(const QString &text)
{
    // The grid passes "\b" for backspace, and any other typed text is inserted at the cursor;
    // focus moves to the box so further keys go there.
    if (text == QLatin1String("\b"))
        m_search->backspace();
    else
        m_search->insert(text);
    m_search->setFocus(Qt::OtherFocusReason);
}

void TfrmSelectBaseData::ensureIndex()
{
    const SelectionSource &source = m_model->source();
    // The index is rebuilt only when the rows or their version changed; a rebuild also invalidates
    // the shown rows, since they were matched with the old index.
    if (m_index.isBuilt() && m_indexRows == source.rows && m_indexVersion == source.version)
        return;
    m_index.clear();
    if (source.rows)
        m_index.build(*source.rows, source.searchColumns);
    m_indexRows = source.rows;
    m_indexVersion = source.version;
    m_shownValid = false;
}

void TfrmSelectBaseData::applySearch()
{
    m_searchTimer->stop();
    // The current row is remembered as a source row, so it stays current when it survives the new
    // filter.
    const int current = currentSourceRow();
    RowList rows;
    const QList<QByteArray> words = selectionSearchWords(m_search->text());
    // Without words, or without rows, the whole base list is shown.
    if (words.isEmpty() || !m_model->source().rows) {
        rows = m_base;
    } else {
        ensureIndex();
        const RowList &shown = m_model->rows();
        // Looking again at the rows shown pays only while they are few; otherwise one pass over
        // the whole index is faster.
        const bool narrow = m_shownValid && !m_shownWords.isEmpty() && narrowsSearch(m_shownWords, words)
            && shown.size() * 4 < std::size_t(m_index.rowCount()) + 4;
        const RowList &candidates = narrow ? shown : m_base;
        // m_hits is read by source row number; `found` is the number of matches.
        const int found = m_index.match(words, m_hits, narrow ? &shown : nullptr);
        // When every indexed row matches a full search, the base list is reused as it is.
        if (found == m_index.rowCount() && !narrow) {
            rows = m_base;
        } else {
            rows.reserve(std::size_t(found));
            // Going through the candidates, not the hits, keeps the base list's sort order.
            for (int r : candidates) {
                if (m_hits[std::size_t(r)])
                    rows.push_back(r);
            }
        }
    }
    m_model->setRows(std::move(rows));
    m_shownWords = words;
    m_shownValid = true;
    int at = current >= 0 ? m_model->modelRow(current) : -1;
    // When the remembered row is filtered out, the first row becomes current.
    if (at < 0 && m_model->rowCount() > 0)
        at = 0;
    if (at >= 0)
        m_grid->setCurrentRow(at);
    updateCount();
    emit searchApplied(m_model->rowCount());
}

void TfrmSelectBaseData::updateCount()
{
    // Shows the matching rows against the base list, for example "12 / 340".
    m_count->setText(QString::number(m_model->rowCount()) + QStringLiteral(" / ") + QString::number(m_base.size()));
}

std::size_t TfrmSelectBaseData::listBytes() const
{
    // Adds the index's own size to the capacities of the row lists and of the hit flags.
    return m_index.byteSize() + m_base.capacity() * sizeof(int) + m_hits.capacity()
        + m_model->rows().capacity() * sizeof(int);
}

void TfrmSelectBaseData::sortByColumn(int modelColumn)
{
    const DataSet *ds = m_model->source().rows;
    if (!ds)
        return;
    // The time column sorts the base list by recent choice time, newest first; the sort is stable,
    // so ties keep their order. The sort keys are cleared, so prepareRows does not sort again.
    if (m_model->isTimeColumn(modelColumn)) {
        // The most recent choices first.
        std::stable_sort(m_base.begin(), m_base.end(),
                         [this](int a, int b) { return m_model->recentTime(a) > m_model->recentTime(b); });
        m_sort.clear();
    } else {
        const int field = m_model->fieldColumn(modelColumn);
        if (field < 0)
            return;
        // A first click sorts ascending, and a second click on the same single ascending column
        // sorts descending; a third click is ascending again, since descending no longer matches.
        const bool descending = m_sort.size() == 1 && m_sort.first().column == field && !m_sort.first().descending;
        m_sort = {SortKey{field, descending}};
        ds->sortRows(m_base, m_sort);
    }
    m_shownValid = false;
    applySearch();
}

int TfrmSelectBaseData::currentSourceRow() const
{
    return m_grid->currentSourceRow();
}

bool TfrmSelectBaseData::locateSourceRow(int sourceRow)
{
    const int row = m_model->modelRow(sourceRow);
    return row >= 0 && m_grid->setCurrentRow(row);
}

bool TfrmSelectBaseData::locateKey(const QString &keyText)
{
    const SelectionSource &source = m_model->source();
    if (!source.rows || keyText.isEmpty())
        return false;
    const QList<int> keys = source.keyColumns();
    int row = -1;
    // When the source's key columns are the dataset's own, the dataset's key lookup is used; a row
    // it finds but the filter hides is not located. Otherwise only the shown rows are scanned.
    if (!keys.isEmpty() && source.rows->keyColumns() == keys) {
        row = source.rows->findKey(keyText);
    } else if (!keys.isEmpty()) {
        for (int r : m_model->rows()) {
            if (source.rows->keyText(r, keys) == keyText) {
                row = r;
                break;
            }
        }
    }
    return row >= 0 && locateSourceRow(row);
}

RowList TfrmSelectBaseData::chosenRows() const
{
    // Ticked rows win; without ticks the current row alone is chosen.
    RowList rows = m_model->tickedRows();
    if (rows.empty()) {
        const int row = currentSourceRow();
        if (row >= 0)
            rows.push_back(row);
    }
    return rows;
}

void TfrmSelectBaseData::choose()
{
    if (!CanSelect)
        return;
    // A pending delayed search is applied first, so an Enter pressed during the delay chooses from
    // the list as typed.
    if (searchPending())
        applySearchNow();
    const RowList rows = chosenRows();
    if (rows.empty())
        return;
    // The logged key is the current row's, else the first chosen row's.
    const int row = currentSourceRow() >= 0 ? currentSourceRow() : rows.front();
    const SelectionSource &source = m_model->source();
    if (source.moduleNo > 0)
        WriteFieldValueLog(source.moduleNo, 1, LastSelectedKey, source.keyTextOf(row));
    IsSelected = true;
    if (isShownModal())
        setModalResult(1);
    else
        hide();
}

void TfrmSelectBaseData::loadRecentTimes()
{
    const SelectionSource &source = m_model->source();
    if (!source.rows)
        return;
    RecentSelections store(source.moduleCode, *source.rows, source.keyFields);
    store.load();
    m_model->setRecentTimes(store.times());
}

void TfrmSelectBaseData::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // Only shows started by the program place the row; shows from the window system keep the
    // current state.
    if (event->spontaneous())
        return;
    const SelectionSource &source = m_model->source();
    // Only module numbers above 9999 are looked up, so adding is offered only for those modules
    // and with every right granted.
    const TModuleClass *module = source.moduleNo > 9999 ? GetModuleByNo(source.moduleNo) : nullptr;
    m_add->setVisible(CanAddEdit && module && module->CanAdd && HasBaseDataEditRunner()
                      && GetOperationRight(QStringLiteral("add")));
    bool located = false;
    if (CanSelect && !InitialKey.isEmpty()) {
        located = locateKey(InitialKey);
        // When the kept search text hides a key that exists in the rows, the search is cleared and
        // the key located again.
        if (!located && !m_search->text().isEmpty() && source.rows && source.rows->findKey(InitialKey) >= 0) {
            // The kept filter hides the current value: show every row again.
            m_search->clear();
            applySearchNow();
            located = locateKey(InitialKey);
        }
    }
    // Without an initial key that could be found, the last chosen key of the module is tried.
    if (CanSelect && !located && source.moduleNo > 0)
        locateKey(ReadFieldValueLog(source.moduleNo, 1, LastSelectedKey));
    m_search->setFocus(Qt::OtherFocusReason);
    // The whole search text is selected, so typing replaces it.
    m_search->selectAll();
}

bool TfrmSelectBaseData::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Navigation keys move the grid's current row while focus stays in the search box;
            // returning true keeps them from the box.
            QApplication::sendEvent(m_grid, event);
            return true;
        default:
            break;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

}
