/*
 * Lets the user find a thermal printer by USB or Bluetooth LE, connect to it and keep it as this
 * device's printer for the active shop. The constructor builds the widgets, then starts two
 * coroutines: one reads the stored choice, the other scans. A click on a found printer runs
 * choisir, which connects first and stores afterwards. State lives in members such as m_recherche,
 * m_enConnexion and m_idAppareil; methods change them and then call actualiser, which rewrites the
 * widgets from them. After a wait, coroutines check a QPointer before touching the screen again,
 * as it may have been closed.
 */
#include "app/presentation/screens/documents/appairage_imprimante_screen_native.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/impression_providers.h"
#include "app/core/services/documents/imprimante_locale_service.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "platform/printers/decouverte_imprimantes.h"
#include "platform/printers/service_imprimantes.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"

namespace
{

const QColor vert(0x16, 0xA3, 0x4A);
const QColor bleuFonce(0x1E, 0x3A, 0x8A);
// Qt::UserRole itself carries the printer's identifier, so the extra roles start one above it.
constexpr int roleType = Qt::UserRole + 1;
constexpr int roleAppareil = Qt::UserRole + 2;
constexpr int roleConnexion = Qt::UserRole + 3;

// An absent connection is shown as "NETWORK". choisir also stores the returned text, so changing a
// label changes what is saved.
QString typeAffiche(std::optional<ConnexionImprimante> connexion)
{
    switch (connexion.value_or(ConnexionImprimante::reseau)) {
    case ConnexionImprimante::usb:
        return QStringLiteral("USB");
    case ConnexionImprimante::ble:
        return QStringLiteral("BLE");
    case ConnexionImprimante::reseau:
        break;
    }
    return QStringLiteral("NETWORK");
}

// A small printer drawn in the colour: the body, the paper coming out of it.
QPixmap pictoImprimante(QColor couleur)
{
    QPixmap image(28, 28);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(couleur);
    p.drawRoundedRect(QRectF(6, 3, 16, 7), 1.5, 1.5);
    p.drawRoundedRect(QRectF(2, 9, 24, 11), 3, 3);
    p.setBrush(Qt::white);
    // Painted after the body, which spans y 9 to 20: the paper runs from 15 to 25, covering its
    // lower part and coming out 5 px below.
    p.drawRect(QRectF(8, 15, 12, 10));
    p.setBrush(couleur);
    p.drawRect(QRectF(10, 18, 8, 1.5));
    p.drawRect(QRectF(10, 21, 6, 1.5));
    return image;
}

// e must not be null; the callers pass std::current_exception() from inside a catch block. An
// exception that is neither type passes through to the caller.
QString texteErreur(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const Erreur& erreur) {
        return erreur.message();
    } catch (const std::exception& autre) {
        return QString::fromUtf8(autre.what());
    }
}

// A row: the printer icon (green for this computer's printer), the name and the type under it, and at the
// end a progress mark while connecting or a check mark for this computer's printer.
class DelegueImprimante final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Less the 6 px insets above and below in paint, 56 leaves 44, that is 22 for each of the two
    // text lines.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {320, 56}; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The view uses one painter for its rows, so font and pen must be restored before the
        // next.
        p->save();
        const QRect r = option.rect.adjusted(12, 6, -12, -6);
        const bool appareil = index.data(roleAppareil).toBool();
        p->drawPixmap(r.left() + 4, r.center().y() - 14, pictoImprimante(appareil ? vert : bleuFonce));
        QFont nom = option.font;
        nom.setBold(true);
        p->setFont(nom);
        p->setPen(QColor(0x11, 0x18, 0x27));
        // The 80 px taken off are 44 for the icon and 36 for the mark: in a row 320 wide r is 296,
        // the text covers 44 to 260 and the mark starts at 265.
        p->drawText(QRect(r.left() + 44, r.top(), r.width() - 80, r.height() / 2),
                    Qt::AlignLeft | Qt::AlignBottom, index.data(Qt::DisplayRole).toString());
        p->setFont(option.font);
        p->setPen(QColor(0x6B, 0x72, 0x80));
        p->drawText(QRect(r.left() + 44, r.top() + r.height() / 2, r.width() - 80, r.height() / 2),
                    Qt::AlignLeft | Qt::AlignTop, index.data(roleType).toString());
        const bool connexion = index.data(roleConnexion).toBool();
        if (connexion || appareil) {
            // Connecting wins over the check mark: this device's printer shows "…" while it is
            // being connected again.
            p->setPen(connexion ? bleuFonce : vert);
            p->drawText(QRect(r.right() - 30, r.top(), 30, r.height()), Qt::AlignCenter,
                        connexion ? QStringLiteral("…") : QStringLiteral("✓"));
        }
        p->restore();
    }
};

QLabel* texte(const QString& contenu, const QString& nom, QWidget* parent, const QString& style = {})
{
    auto* label = new QLabel(contenu, parent);
    label->setObjectName(nom);
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

} // namespace

AppairageImprimanteScreen::AppairageImprimanteScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_boutique(conteneur.lire(activeBoutiqueIdProvider))
    , m_decouverte(conteneur.lire(decouverteImprimantesProvider))
    , m_service(conteneur.lire(serviceImprimantesProvider))
    , m_locale(conteneur.lire(imprimanteLocaleServiceProvider))
{
    setObjectName(QStringLiteral("appairageImprimanteScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto* barre = new BarreApplication(QStringLiteral("Mon imprimante thermique"), this);
    m_boutonRecherche = new QPushButton(barre);
    m_boutonRecherche->setObjectName(QStringLiteral("boutonRecherche"));
    m_boutonRecherche->setFlat(true);
    m_boutonRecherche->setCursor(Qt::PointingHandCursor);
    m_boutonRecherche->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; font-weight: 600; }"));
    barre->layout()->addWidget(m_boutonRecherche);
    connect(m_boutonRecherche, &QPushButton::clicked, this, [this] {
        if (m_recherche)
            arreterRecherche();
        else
            lancerDetache(rechercher(), this);
    });
    colonne->addWidget(barre);

    auto* corps = new QWidget(this);
    auto* disposition = new QVBoxLayout(corps);
    disposition->setContentsMargins(16, 16, 16, 16);
    disposition->setSpacing(10);
    disposition->addWidget(
        texte(QStringLiteral("Cette configuration s'applique uniquement à cet appareil — chaque "
                             "collaborateur configure sa propre imprimante."),
              QStringLiteral("noteImprimante"), corps, QStringLiteral("color: #4B5563;")));

    m_panneau = new QFrame(corps);
    m_panneau->setObjectName(QStringLiteral("panneauImprimante"));
    // The #panneauImprimante selector keeps the border off the labels inside, which are QFrames
    // too.
    m_panneau->setStyleSheet(
        QStringLiteral("#panneauImprimante { background: #DCFCE7; border: 1px solid #16A34A; "
                       "border-radius: 8px; }"));
    auto* ligne = new QHBoxLayout(m_panneau);
    auto* icone = new QLabel(m_panneau);
    icone->setObjectName(QStringLiteral("iconeImprimanteAppareil"));
    icone->setPixmap(pictoImprimante(vert));
    ligne->addWidget(icone);
    auto* textes = new QVBoxLayout;
    textes->addWidget(texte(QStringLiteral("Imprimante de cet appareil"),
                            QStringLiteral("libelleImprimanteAppareil"), m_panneau,
                            QStringLiteral("color: #166534; font-size: 12px;")));
    m_nomAppareilLabel = texte(QString(), QStringLiteral("nomImprimanteAppareil"), m_panneau,
                               QStringLiteral("font-weight: 600;"));
    textes->addWidget(m_nomAppareilLabel);
    ligne->addLayout(textes, 1);
    auto* retirer = new QPushButton(QStringLiteral("Retirer"), m_panneau);
    retirer->setObjectName(QStringLiteral("retirerImprimante"));
    retirer->setFlat(true);
    retirer->setCursor(Qt::PointingHandCursor);
    retirer->setStyleSheet(QStringLiteral("QPushButton { color: #DC2626; border: none; font-weight: 600; }"));
    // this-> is needed: the local button has the same name as the method and hides it.
    connect(retirer, &QPushButton::clicked, this, [this] { this->retirer(); });
    ligne->addWidget(retirer);
    disposition->addWidget(m_panneau);

    disposition->addWidget(texte(QStringLiteral("Imprimantes détectées"), QStringLiteral("titreDetectees"),
                                 corps, QStringLiteral("font-size: 16px; font-weight: 600;")));
    disposition->addWidget(
        texte(QStringLiteral("Assurez-vous que l'imprimante est allumée et à portée (Bluetooth) ou "
                             "branchée (USB)."),
              QStringLiteral("aideDetectees"), corps, QStringLiteral("color: #6B7280;")));
    m_erreurLabel =
        texte(QString(), QStringLiteral("erreurImprimantes"), corps, QStringLiteral("color: #DC2626;"));
    disposition->addWidget(m_erreurLabel);
    m_etatListe = texte(QString(), QStringLiteral("etatListe"), corps, QStringLiteral("color: #6B7280;"));
    m_etatListe->setAlignment(Qt::AlignCenter);
    disposition->addWidget(m_etatListe);
    m_liste = new QListWidget(corps);
    m_liste->setObjectName(QStringLiteral("listeImprimantes"));
    // The view does not take ownership of a delegate, so m_liste is also given as its parent.
    m_liste->setItemDelegate(new DelegueImprimante(m_liste));
    m_liste->setFrameShape(QFrame::NoFrame);
    connect(m_liste, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The id is copied before choisir starts, as that calls actualiser, which deletes the item
        // with the rest of the list.
        const QString id = item->data(Qt::UserRole).toString();
        for (const PoigneeImprimante& p : m_imprimantes)
            if (p.identifiant() == id && m_enConnexion != id) {
                lancerDetache(choisir(p), this);
                return;
            }
    });
    disposition->addWidget(m_liste, 1);
    colonne->addWidget(corps, 1);

    // All widgets must exist by now: actualiser touches them, and the coroutines run up to their
    // first wait as soon as they are called.
    actualiser();
    lancerDetache(lireChoix(), this);
    lancerDetache(rechercher(), this);
}

AppairageImprimanteScreen::~AppairageImprimanteScreen()
{
    // Dropped before the scan is stopped, because the report callback captures this directly and
    // must not run on a screen being destroyed.
    m_abonnement = Abonnement();
    m_decouverte->arreter();
}

QCoro::Task<> AppairageImprimanteScreen::lireChoix()
{
    if (!m_boutique)
        co_return;
    QPointer<AppairageImprimanteScreen> moi(this);
    // Local copy of the shared pointer: the service stays alive over the wait even if the screen
    // and its members go away.
    const std::shared_ptr<ImprimanteLocaleService> locale = m_locale;
    QCoro::Task<std::optional<AppImprimanteLocale>> lecture = locale->lire(*m_boutique);
    const std::optional<AppImprimanteLocale> choix = co_await std::move(lecture);
    if (!moi || !choix)
        co_return;
    m_idAppareil = choix->id;
    m_nomAppareil = choix->nom;
    actualiser();
}

QCoro::Task<> AppairageImprimanteScreen::rechercher()
{
    QPointer<AppairageImprimanteScreen> moi(this);
    const std::shared_ptr<DecouverteImprimantes> decouverte = m_decouverte;
    // State from the previous search is cleared and shown at once, before the first wait.
    m_recherche = true;
    m_erreur.reset();
    m_imprimantes.clear();
    actualiser();
    try {
        // The former subscription goes first, so that two callbacks do not fill the list side by
        // side.
        m_abonnement = Abonnement();
        m_abonnement = decouverte->rapports().ecouter([this](const QList<PoigneeImprimante>& liste) {
            // A report replaces the list instead of adding to it; printers without a name are left
            // out, as the name is what identifies a row to the user.
            m_imprimantes.clear();
            for (const PoigneeImprimante& p : liste)
                if (!p.nom().isEmpty())
                    m_imprimantes.append(p);
            actualiser();
        });
    } catch (const std::exception&) {
        m_erreur = QStringLiteral("Erreur lors de la recherche : ") + texteErreur(std::current_exception());
    }
    try {
        // USB is waited for before Bluetooth LE starts. Failures of either scan go to the log and
        // not to the screen, so a computer without Bluetooth still gets its USB results.
        QCoro::Task<> usb = decouverte->decouvrir({ConnexionImprimante::usb});
        co_await std::move(usb);
    } catch (const std::exception&) {
        qDebug().noquote() << QStringLiteral("Erreur lors du scan USB : ") +
                                  texteErreur(std::current_exception());
    }
    if (!moi)
        co_return; // closed meanwhile: no Bluetooth LE scan is started any more
    try {
        QCoro::Task<> ble = decouverte->decouvrir({ConnexionImprimante::ble});
        co_await std::move(ble);
    } catch (const std::exception&) {
        qDebug().noquote() << QStringLiteral("Bluetooth indisponible ou désactivé sur cet appareil : ") +
                                  texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    m_recherche = false;
    actualiser();
}

void AppairageImprimanteScreen::arreterRecherche()
{
    m_decouverte->arreter();
    m_recherche = false;
    actualiser();
}

// poignee is taken by value: m_imprimantes, which the click handler took it from, may be cleared
// by a new report during the wait.
QCoro::Task<> AppairageImprimanteScreen::choisir(PoigneeImprimante poignee)
{
    if (!m_boutique)
        co_return;
    QPointer<AppairageImprimanteScreen> moi(this);
    const QString boutique = *m_boutique;
    const std::shared_ptr<ServiceImprimantes> service = m_service;
    const std::shared_ptr<ImprimanteLocaleService> locale = m_locale;
    m_enConnexion = poignee.identifiant();
    m_erreur.reset();
    actualiser();
    std::optional<QString> echec;
    try {
        // Connection comes before storage, so a printer that cannot be reached is not kept; if
        // either step throws, the previous choice stays on display.
        QCoro::Task<> connexion = service->connecter(poignee);
        co_await std::move(connexion);
        QCoro::Task<> stockage =
            locale->definir(boutique, poignee.identifiant(), poignee.nom(), typeAffiche(poignee.connexion()));
        co_await std::move(stockage);
    } catch (const std::exception&) {
        echec = QStringLiteral("Erreur de connexion : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    if (echec) {
        m_erreur = echec;
    } else {
        m_idAppareil = poignee.identifiant();
        m_nomAppareil = poignee.nom();
        afficherMessage(this, QStringLiteral("Imprimante \"") + poignee.nom() +
                                  QStringLiteral("\" configurée sur cet appareil."));
    }
    // Reached on success and failure alike, so the row can be chosen again.
    m_enConnexion.reset();
    actualiser();
}

void AppairageImprimanteScreen::retirer()
{
    if (!m_boutique)
        return;
    // The panel disappears at once; the stored choice is removed by a detached task whose end is
    // not awaited here.
    m_idAppareil.reset();
    m_nomAppareil.reset();
    actualiser();
    lancerDetache(m_locale->retirer(*m_boutique), this);
}

void AppairageImprimanteScreen::actualiser()
{
    m_boutonRecherche->setText(m_recherche ? QStringLiteral("Arrêter la recherche")
                                           : QStringLiteral("Rechercher à nouveau"));
    m_boutonRecherche->setIcon(
        style()->standardIcon(m_recherche ? QStyle::SP_BrowserStop : QStyle::SP_BrowserReload));
    // Needs a shop as well as a printer, since the choice is stored per shop.
    m_panneau->setVisible(m_boutique && m_idAppareil);
    m_nomAppareilLabel->setText(m_nomAppareil.value_or(QString()));
    m_erreurLabel->setVisible(m_erreur.has_value());
    m_erreurLabel->setText(m_erreur.value_or(QString()));
    // Shown for an empty list alone, so "Recherche en cours..." gives way as soon as one printer
    // is found, even if the scan goes on.
    m_etatListe->setVisible(m_imprimantes.isEmpty());
    m_etatListe->setText(m_recherche ? QStringLiteral("Recherche en cours...")
                                     : QStringLiteral("Aucune imprimante détectée."));
    // The rows are rebuilt on each call, so selection and item pointers do not outlive it.
    m_liste->clear();
    for (const PoigneeImprimante& p : m_imprimantes) {
        auto* item = new QListWidgetItem(p.nom(), m_liste);
        item->setData(Qt::UserRole, p.identifiant());
        item->setData(roleType, typeAffiche(p.connexion()));
        // An empty optional equals no identifier: with no stored choice no row is marked.
        item->setData(roleAppareil, m_idAppareil == p.identifiant());
        item->setData(roleConnexion, m_enConnexion == p.identifiant());
        if (m_enConnexion == p.identifiant())
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
}
