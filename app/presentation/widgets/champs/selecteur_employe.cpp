/*
 * Loads the shop's people in a coroutine and shows them in a combo box. The constructor and the
 * retry button both go through lancerChargement, which starts charger; each change of state ends
 * in afficher, which redraws the whole widget from m_chargement, m_erreur, m_entrees and m_valeur.
 * The callback runs only when the user picks an entry, not when the value is set by code or the
 * list is refilled.
 */
#include "app/presentation/widgets/champs/selecteur_employe.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/libelle_champ.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"

SelecteurEmploye::SelecteurEmploye(Conteneur& conteneur,
                                   std::optional<QString> valeur,
                                   SurChangement onChanged,
                                   QWidget* parent)
    : QWidget(parent)
    , m_conteneur(conteneur)
    , m_valeur(std::move(valeur))
    , m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("selecteurEmploye"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    m_indicateur = indicateurProgression(this, QStringLiteral("chargementEmployes"), 120);
    colonne->addWidget(m_indicateur);

    m_champ = new QWidget(this);
    QLabel* titre = nullptr;
    QVBoxLayout* champ = dispositionChamp(m_champ, QStringLiteral("Collaborateur"), &titre);
    m_liste = new QComboBox(m_champ);
    m_liste->setObjectName(QStringLiteral("listeEmployes"));
    m_liste->setMinimumWidth(220);
    champ->addWidget(m_liste);
    colonne->addWidget(m_champ);
    // activated comes from user action only, and also when the current entry is picked again.
    // "Tous" was added without data, so its QVariant is invalid and becomes an empty optional,
    // while the other entries give their id.
    connect(m_liste, &QComboBox::activated, this, [this](int index) {
        const QVariant donnee = m_liste->itemData(index);
        m_valeur = donnee.isValid() ? std::optional<QString>(donnee.toString()) : std::nullopt;
        if (m_onChanged)
            m_onChanged(m_valeur);
    });

    m_texteErreur = new QLabel(this);
    m_texteErreur->setObjectName(QStringLiteral("erreurEmployes"));
    m_texteErreur->setWordWrap(true);
    m_texteErreur->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(CouleursApp::erreur)));
    colonne->addWidget(m_texteErreur);
    m_reessayer = new QPushButton(QStringLiteral("Réessayer"), this);
    m_reessayer->setObjectName(QStringLiteral("reessayerEmployes"));
    m_reessayer->setFlat(true);
    m_reessayer->setCursor(Qt::PointingHandCursor);
    // Passing true makes charger refresh the list even if it already holds elements.
    connect(m_reessayer, &QPushButton::clicked, this, [this] { lancerChargement(true); });
    colonne->addWidget(m_reessayer, 0, Qt::AlignLeft);

    // m_chargement starts as true, so this first drawing shows the progress bar even before a load
    // is started.
    afficher();
    lancerChargement(false);
}

void SelecteurEmploye::definirValeur(const std::optional<QString>& valeur)
{
    m_valeur = valeur;
    afficher();
}

void SelecteurEmploye::lancerChargement(bool force)
{
    // Without an active shop the picker stays in its loading state.
    const std::optional<QString> boutique = m_conteneur.lire(activeBoutiqueIdProvider);
    if (!boutique)
        return;
    m_chargement = true;
    afficher();
    lancerDetache(charger(*boutique, force), this);
}

// The shop id is taken by value: the coroutine keeps its own copy, since the caller's local is
// gone by the time the wait ends.
QCoro::Task<> SelecteurEmploye::charger(QString boutiqueId, bool force)
{
    // The widget can be destroyed during the refresh; its members are touched afterwards only if
    // this pointer is still set.
    QPointer<SelecteurEmploye> moi(this);
    const std::optional<UtilisateurCloud> utilisateur =
        m_conteneur.lire(firebaseAuthProvider)->utilisateurActuel();
    if (!utilisateur) {
        m_erreur = QStringLiteral("Session expirée : reconnectez-vous.");
        m_chargement = false;
        afficher();
        co_return;
    }
    // Elements already present are used as they are unless force is set, so a picker opened later
    // for the same user and shop can fill itself without waiting.
    const auto liste = listeEntreesEmployes(utilisateur->uid, boutiqueId);
    if (force || !liste->elements())
        co_await liste->actualiser();
    if (!moi)
        co_return;
    // Elements take precedence over an error: the error is read only when there are none after the
    // attempt, and the list of entries is then empty.
    m_entrees = liste->elements().value_or(QList<EntreeEmploye>());
    m_erreur = liste->elements() ? std::nullopt : liste->etat().valeur().erreur;
    m_chargement = false;
    afficher();
}

// On an error the combo box stays visible above the message and the retry button; with no entries
// loaded it offers just "Tous".
void SelecteurEmploye::afficher()
{
    m_indicateur->setVisible(m_chargement);
    m_champ->setVisible(!m_chargement);
    m_texteErreur->setVisible(!m_chargement && m_erreur.has_value());
    m_reessayer->setVisible(!m_chargement && m_erreur.has_value());
    m_texteErreur->setText(m_erreur.value_or(QString()));

    // Clearing and refilling move the current index several times; the blocker keeps the combo box
    // from signalling those intermediate states.
    const QSignalBlocker bloqueur(m_liste);
    m_liste->clear();
    m_liste->addItem(QStringLiteral("Tous"));
    for (const EntreeEmploye& e : m_entrees)
        m_liste->addItem(e.nom, e.id);
    // A value that is none of the entries shows "Tous".
    const int index = m_valeur ? m_liste->findData(*m_valeur) : 0;
    // findData gives -1 for an unknown id, which becomes row 0. m_valeur itself is kept, so an id
    // set during loading is selected once its entry arrives: the first entry is row 1, after
    // "Tous".
    m_liste->setCurrentIndex(index < 0 ? 0 : index);
}
