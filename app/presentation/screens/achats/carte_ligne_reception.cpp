/*
 * Presents one order line being received as a card of editable fields, prefilled from the line's
 * state. The texts stay in the widgets and are read through the accessors when the owner asks,
 * while the chosen location and expiry date are kept in members as they are picked. Associated
 * expenses are left to a child widget, whose total and failures are passed on.
 */
#include "app/presentation/screens/achats/carte_ligne_reception.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/achats/depenses_associees.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/dialogue_date.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

namespace
{
// Turns an optional field into a value or none: " L42 " gives "L42", and a field holding only
// spaces counts as not filled in.
std::optional<QString> texteOuAucun(const AppTextField* champ)
{
    const QString texte = champ->texte().trimmed();
    return texte.isEmpty() ? std::nullopt : std::optional<QString>(texte);
}
} // namespace

// The state is moved into m_etat first, and the whole card is then built from that member; the
// etat parameter must not be read in the body.
CarteLigneReception::CarteLigneReception(Conteneur& conteneur,
                                         EtatLigneReception etat,
                                         const QList<SearchSelectItem>& emplacements,
                                         QWidget* parent)
    : QFrame(parent)
    , m_conteneur(conteneur)
    , m_etat(std::move(etat))
{
    setObjectName(QStringLiteral("carteLigneReception"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#carteLigneReception { background: white; border: 1px solid #E5E7EB;"
                                 " border-radius: 12px; }"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->setSpacing(8);
    colonne->addWidget(texteEcran(m_etat.nomArticle, QStringLiteral("nomArticle"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Bold), this));
    colonne->addWidget(texteEcran(QStringLiteral("Commandé : ") + m_etat.quantiteCommandee.texte() +
                                      QStringLiteral(" • Déjà reçu : ") + m_etat.dejaRecu.texte() +
                                      QStringLiteral(" • Reste : ") + m_etat.resteARecevoir().texte(),
                                  QStringLiteral("quantitesLigne"), AppTextStyles::texteLeger(), this));
    // Proposes the whole remainder as today's quantity: 6 left prefills 6. When 0 or less is left,
    // say -2, the field starts at 0, although the line above still shows the real remainder.
    const Nombre reste = m_etat.resteARecevoir();
    m_quantite =
        champTexte(QStringLiteral("champQuantiteRecue"), QStringLiteral("Quantité reçue aujourd'hui"), {},
                   reste.versReel() > 0 ? reste.texte() : QStringLiteral("0"), this);
    colonne->addWidget(m_quantite);
    m_prix = champTexte(QStringLiteral("champPrixReel"), QStringLiteral("Prix d'achat réel"), {},
                        m_etat.prixAchatUnitaire.texte(), this);
    colonne->addWidget(m_prix);
    m_emplacement = new SearchSelectField(QStringLiteral("Emplacement de destination"), this);
    m_emplacement->setObjectName(QStringLiteral("champEmplacement"));
    m_emplacement->definirPlaceholder(QStringLiteral("Rechercher..."));
    m_emplacement->definirItems(emplacements);
    m_emplacement->definirIdSelectionne(m_etat.emplacementId);
    // The choice is written to the state and also handed back to the field, so that both hold the
    // same location id.
    connect(m_emplacement, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_etat.emplacementId = id;
        m_emplacement->definirIdSelectionne(id);
    });
    colonne->addWidget(m_emplacement);

    m_sectionDetails = new QPushButton(QStringLiteral("▸ Détails (optionnel)"), this);
    m_sectionDetails->setObjectName(QStringLiteral("sectionDetails"));
    m_sectionDetails->setCheckable(true);
    m_sectionDetails->setFlat(true);
    m_sectionDetails->setStyleSheet(QStringLiteral("text-align: left;"));
    colonne->addWidget(m_sectionDetails);
    // The optional fields share one container, so a single visibility change folds them all.
    // Folding does not empty them: a lot number typed earlier is still returned by numLot.
    m_details = new QWidget(this);
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(8);
    const QString optionnel = QStringLiteral("Optionnel");
    m_numLot =
        champTexte(QStringLiteral("champNumLot"), QStringLiteral("Numéro de lot"), optionnel, {}, m_details);
    details->addWidget(m_numLot);
    m_numSerie = champTexte(QStringLiteral("champNumSerie"), QStringLiteral("Numéro de série"), optionnel, {},
                            m_details);
    details->addWidget(m_numSerie);
    m_tuileExpiration = new QPushButton(m_details);
    m_tuileExpiration->setObjectName(QStringLiteral("tuileExpiration"));
    m_tuileExpiration->setStyleSheet(QStringLiteral("text-align: left; padding: 10px;"));
    // The picker is a coroutine and a click handler cannot wait for it, so it is launched detached
    // with the card as its context.
    connect(m_tuileExpiration, &QPushButton::clicked, this,
            [this] { lancerDetache(_choisirDateExpiration(), this); });
    details->addWidget(m_tuileExpiration);
    m_details->hide();
    colonne->addWidget(m_details);
    connect(m_sectionDetails, &QPushButton::toggled, this, [this](bool ouvert) {
        m_details->setVisible(ouvert);
        m_sectionDetails->setText((ouvert ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) +
                                  QStringLiteral("Détails (optionnel)"));
    });
    // Gives the tile its first text; no date has been picked yet, so it shows the optional prompt.
    afficherExpiration();

    m_depenses = new DepensesAssociees(conteneur, true, this);
    // Failures of the expense section leave through the card's own signal, so the owner has only
    // the card to connect to.
    connect(m_depenses, &DepensesAssociees::echec, this, &CarteLigneReception::echec);
    colonne->addWidget(m_depenses);
}

// Returned exactly as typed, neither trimmed nor converted; checking that it is a number is up to
// the caller. The same goes for textePrix.
QString CarteLigneReception::texteQuantite() const
{
    return m_quantite->texte();
}

QString CarteLigneReception::textePrix() const
{
    return m_prix->texte();
}

std::optional<QString> CarteLigneReception::numLot() const
{
    return texteOuAucun(m_numLot);
}

std::optional<QString> CarteLigneReception::numSerie() const
{
    return texteOuAucun(m_numSerie);
}

double CarteLigneReception::totalDepenses() const
{
    return m_depenses->total();
}

void CarteLigneReception::definirActif(bool actif)
{
    // The widgets have different classes, so the list names their common base explicitly. The
    // fields inside the folded section are listed too, though the disabled header button already
    // prevents opening it.
    for (QWidget* w : std::initializer_list<QWidget*>{m_quantite, m_prix, m_emplacement, m_sectionDetails,
                                                      m_numLot, m_numSerie, m_tuileExpiration})
        w->setEnabled(actif);
    // The expense section is not in the list above because it has its own way of switching its
    // contents.
    m_depenses->definirActif(actif);
}

void CarteLigneReception::afficherExpiration()
{
    m_tuileExpiration->setText(m_expiration ? QStringLiteral("Expiration : ") + dateSansZeros(*m_expiration)
                                            : QStringLiteral("Date de péremption (optionnel)"));
}

// Asks for a date and shows it on the tile. Closing the dialogue without a choice leaves the
// earlier date unchanged.
QCoro::Task<> CarteLigneReception::_choisirDateExpiration()
{
    QPointer<CarteLigneReception> moi(this);
    // Today is taken from the clock provider, so the picker follows the same clock as other code
    // that reads it.
    const QDate aujourdhui = m_conteneur.lire(horlogeProvider)->maintenantDateTime().date();
    QCoro::Task<std::optional<QDate>> choix = choisirDateExpiration(this, aujourdhui);
    const std::optional<QDate> date = co_await std::move(choix);
    // The card may have been destroyed while the dialogue was open, so this test has to come
    // before any member is written.
    if (!moi || !date)
        co_return;
    m_expiration = *date;
    afficherExpiration();
}
