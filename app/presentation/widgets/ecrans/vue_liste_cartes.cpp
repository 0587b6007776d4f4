/*
 * Shows a list model as a column of cards, either painted by the delegate or held by real widgets
 * from a factory. Model signals lead to construireLignes, which builds the widgets of the touched
 * rows and then restores their stacking order. When a widget asks for a new layout, the event
 * filter has the delegate announce a new size. Painting, measuring and placing share the same
 * margins and gap, so the three must change together.
 */
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"

namespace
{

constexpr qreal rayonCarte = 8;
// The row of a card widget, on the widget.
constexpr const char* proprieteIndex = "indexCarte";

int hauteurWidget(QWidget* carte, int largeur)
{
    return carte->hasHeightForWidth() ? carte->heightForWidth(largeur) : carte->sizeHint().height();
}

} // namespace

DelegueCarte::DelegueCarte(QAbstractItemView* vue)
    : QStyledItemDelegate(vue)
    , m_vue(vue)
{
}

// The viewport width less both margins, 400 giving 400 - 32 = 368, and held at 0 while the
// viewport is narrower than the margins.
int DelegueCarte::largeurCarte() const
{
    return std::max(0, m_vue->viewport()->width() - 2 * margeHorizontale);
}

void DelegueCarte::paint(QPainter* peintre,
                         const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    if (m_vue->indexWidget(index))
        return;
    // The row height from sizeHint includes the gap; half of it, 6, is left above the card and
    // half below, which makes 12 between neighbours.
    const QRect carte(option.rect.left() + margeHorizontale, option.rect.top() + espacement / 2,
                      largeurCarte(), option.rect.height() - espacement);
    peintre->save();
    peintre->setRenderHint(QPainter::Antialiasing);
    QPainterPath contour;
    contour.addRoundedRect(carte, rayonCarte, rayonCarte);
    peintre->fillPath(contour, QColor(Qt::white));
    peintre->setPen(QColor(CouleursApp::texte));
    peintre->setFont(AppTextStyles::texteCourant().police());
    peintre->drawText(carte.adjusted(rembourrage, rembourrage, -rembourrage, -rembourrage), Qt::TextWordWrap,
                      index.data(Qt::DisplayRole).toString());
    peintre->restore();
}

QSize DelegueCarte::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int largeur = largeurCarte();
    if (QWidget* carte = m_vue->indexWidget(index))
        return QSize(largeur, hauteurWidget(carte, largeur) + espacement);
    const QFontMetrics mesure(AppTextStyles::texteCourant().police());
    // Measured with the font, wrapping and inner width that paint uses, or the text would not fit
    // its card. A card 368 wide wraps its text at 344; a text 20 high then gives a row of 20 + 24
    // + 12 = 56. The 100000 leaves the text room to grow downwards.
    const QRect texte = mesure.boundingRect(QRect(0, 0, std::max(1, largeur - 2 * rembourrage), 100000),
                                            Qt::TextWordWrap, index.data(Qt::DisplayRole).toString());
    return QSize(largeur, texte.height() + 2 * rembourrage + espacement);
}

// Gives a row's widget the same rectangle that paint fills for a painted row, so both kinds line
// up.
void DelegueCarte::updateEditorGeometry(QWidget* editeur,
                                        const QStyleOptionViewItem& option,
                                        const QModelIndex&) const
{
    editeur->setGeometry(option.rect.left() + margeHorizontale, option.rect.top() + espacement / 2,
                         largeurCarte(), option.rect.height() - espacement);
}

VueListeCartes::VueListeCartes(QWidget* parent, FabriqueCarte fabrique)
    : QListView(parent)
    , m_fabrique(std::move(fabrique))
    , m_delegue(new DelegueCarte(this))
{
    setItemDelegate(m_delegue);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(16);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void VueListeCartes::setModel(QAbstractItemModel* modele)
{
    for (const QMetaObject::Connection& c : std::as_const(m_suivi))
        disconnect(c);
    m_suivi.clear();
    QListView::setModel(modele);
    if (!modele || !m_fabrique)
        return;
    // Connected after the base class has connected its own slots, which therefore run first: on a
    // reset it has dropped the old row widgets before reconstruireTout makes new ones.
    m_suivi << connect(modele, &QAbstractItemModel::rowsInserted, this,
                       [this](const QModelIndex& parent, int premiere, int derniere) {
                           if (!parent.isValid())
                               construireLignes(premiere, derniere);
                       })
            << connect(modele, &QAbstractItemModel::dataChanged, this,
                       [this](const QModelIndex& haut, const QModelIndex& bas) {
                           construireLignes(haut.row(), bas.row());
                       })
            << connect(modele, &QAbstractItemModel::rowsMoved, this, &VueListeCartes::ordonnerCartes)
            << connect(modele, &QAbstractItemModel::modelReset, this, &VueListeCartes::reconstruireTout);
    reconstruireTout();
}

void VueListeCartes::reconstruireLigne(int rangee)
{
    if (model() && m_fabrique && rangee >= 0 && rangee < model()->rowCount())
        construireLignes(rangee, rangee);
}

void VueListeCartes::reconstruireTout()
{
    if (model() && m_fabrique && model()->rowCount() > 0)
        construireLignes(0, model()->rowCount() - 1);
}

void VueListeCartes::construireLignes(int premiere, int derniere)
{
    for (int rangee = premiere; rangee <= derniere; ++rangee)
        construire(model()->index(rangee, 0));
    ordonnerCartes();
}

void VueListeCartes::construire(const QModelIndex& index)
{
    QWidget* carte = m_fabrique(index, viewport());
    // setIndexWidget hides and deletes later the widget it replaces.
    setIndexWidget(index, carte);
    if (!carte)
        return;
    // A persistent index follows its row when others are inserted or moved, so eventFilter still
    // finds the right row from the card; it turns invalid once the row is removed.
    carte->setProperty(proprieteIndex, QVariant::fromValue(QPersistentModelIndex(index)));
    carte->installEventFilter(this);
}

// lower() puts a widget first among its siblings, so going from the last row up leaves row 0
// first: lowering 2, 1, then 0 gives the child order 0, 1, 2.
void VueListeCartes::ordonnerCartes()
{
    for (int rangee = model()->rowCount() - 1; rangee >= 0; --rangee) {
        if (QWidget* carte = indexWidget(model()->index(rangee, 0)))
            carte->lower();
    }
}

bool VueListeCartes::eventFilter(QObject* objet, QEvent* evenement)
{
    if (evenement->type() == QEvent::LayoutRequest) {
        const auto index = objet->property(proprieteIndex).value<QPersistentModelIndex>();
        if (index.isValid())
            m_delegue->signalerTaille(index);
    }
    return QListView::eventFilter(objet, evenement);
}

void remplacerCorpsEcran(QPointer<QWidget>& corps, QWidget* nouveau, QBoxLayout* disposition)
{
    if (corps) {
        // Deletion waits for the event loop; until then a list still tied to its model would go on
        // building cards nobody sees.
        if (auto* liste = qobject_cast<VueListeCartes*>(corps.data()))
            liste->setModel(nullptr);
        corps->hide();
        corps->deleteLater();
    }
    corps = nouveau;
    disposition->addWidget(nouveau, 1);
    // Beneath what floats over the body (the "+" button).
    nouveau->lower();
}
