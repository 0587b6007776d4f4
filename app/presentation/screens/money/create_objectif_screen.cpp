/*
 * Builds the form that creates a financial target for a period and saves it. The period is not
 * stored: it is derived from the clock's date, m_type and m_decalage whenever it is needed, for
 * display as for saving. Choosing a type or pressing a chevron changes those two members and
 * refreshes the line. Saving needs at least one of the two targets, an active shop and a signed-in
 * user; the screen closes on success and stays open with a message on failure.
 */
#include "app/presentation/screens/money/create_objectif_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/objectif_repository_provider.h"
#include "app/core/repositories/money/objectif_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/domain/finance/periode_objectif.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/screens/money/objectifs_list_screen.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"

namespace
{

// The button shows only an arrow, so the same text serves as tooltip and as the name read by
// assistive tools.
QToolButton* chevron(Qt::ArrowType sens, const QString& nom, const QString& bulle, QWidget* parent)
{
    auto* bouton = new QToolButton(parent);
    bouton->setObjectName(nom);
    bouton->setArrowType(sens);
    bouton->setAccessibleName(bulle);
    bouton->setToolTip(bulle);
    bouton->setAutoRaise(true);
    return bouton;
}

// Without an explicit time zone QDateTime uses local time, so 31 March gives 31 March at 00:00
// local. Used for both bounds, so the end is the start of the last day, not its end.
QDateTime minuitLocal(const QDate& jour)
{
    return QDateTime(jour, QTime(0, 0));
}

} // namespace

CreateObjectifScreen::CreateObjectifScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("createObjectifScreen"));
    AppTheme::fondEcran(*this);
    const ColonneDefilante zone = ecranAvecBarre(this, QStringLiteral("Nouvel objectif"));
    QWidget* contenu = zone.contenu;
    QVBoxLayout* colonne = zone.colonne;

    // The lambda is called on the spot to turn the value and label pairs into the label and value
    // order that champChoix takes; the value becomes the item data read below.
    colonne->addWidget(champChoix(
        QStringLiteral("Type de période"), QStringLiteral("champTypePeriode"),
        [] {
            QList<std::pair<QString, QString>> entrees;
            for (const auto& [valeur, libelle] : typesPeriodeObjectif())
                entrees.append({libelle, valeur});
            return entrees;
        }(),
        &m_types, contenu));
    connect(m_types, &QComboBox::activated, this, [this](int index) {
        m_type = m_types->itemData(index).toString();
        // The offset counts periods of the current type. Kept across a change, three steps back in
        // one type would become three steps back in another, so it returns to the current period.
        m_decalage = 0;
        mettreAJourPeriode();
    });

    auto* ligne = new QHBoxLayout;
    m_precedente = chevron(Qt::LeftArrow, QStringLiteral("periodePrecedente"),
                           QStringLiteral("Période précédente"), contenu);
    m_periode = texteEcran(QString(), QStringLiteral("textePeriode"),
                           AppTextStyles::texteCourant().avecGraisse(QFont::Bold), contenu);
    m_periode->setAlignment(Qt::AlignCenter);
    m_suivante = chevron(Qt::RightArrow, QStringLiteral("periodeSuivante"),
                         QStringLiteral("Période suivante"), contenu);
    connect(m_precedente, &QToolButton::clicked, this, [this] { decaler(-1); });
    connect(m_suivante, &QToolButton::clicked, this, [this] { decaler(1); });
    ligne->addWidget(m_precedente);
    ligne->addWidget(m_periode, 1);
    ligne->addWidget(m_suivante);
    colonne->addLayout(ligne);

    m_ca = champTexte(QStringLiteral("champObjectifCa"), QStringLiteral("Objectif de chiffre d'affaires"),
                      QStringLiteral("Optionnel — ex : 500000"), {}, contenu);
    colonne->addWidget(m_ca);
    m_marge = champTexte(QStringLiteral("champObjectifMarge"), QStringLiteral("Objectif de marge"),
                         QStringLiteral("Optionnel — ex : 150000"), {}, contenu);
    colonne->addWidget(m_marge);
    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, contenu);
    colonne->addWidget(m_erreur);
    m_creer = new BoutonOuProgression(
        QStringLiteral("Créer l'objectif"), [this] { lancerDetache(_enregistrer(), this); }, contenu);
    colonne->addWidget(m_creer);
    colonne->addStretch(1);
    // Needs m_types and m_periode, hence its place after their creation; it shows the default type
    // "mensuel" at offset 0.
    mettreAJourPeriode();
}

CreateObjectifScreen::~CreateObjectifScreen() = default;

// Reads the clock at each call, so a form left open past midnight can give another period when
// saved than the one last displayed.
PeriodeObjectif CreateObjectifScreen::periode() const
{
    const QDate aujourdhui = conteneur().lire(horlogeProvider)->maintenantDateTime().date();
    return periodeObjectif(m_type, aujourdhui, m_decalage);
}

void CreateObjectifScreen::mettreAJourPeriode()
{
    // Sets the list from m_type; this does not emit activated, so the handler that resets the
    // offset is not triggered.
    m_types->setCurrentIndex(m_types->findData(m_type));
    const PeriodeObjectif p = periode();
    m_periode->setText(ObjectifsListScreen::textePeriode(p.debut, p.fin));
}

// Steps add up from the current period, 0: back twice and forward once gives -1. No limit is
// applied in either direction.
void CreateObjectifScreen::decaler(int pas)
{
    m_decalage += pas;
    mettreAJourPeriode();
}

// Locks the type, the chevrons and both targets during the send, and marks the button as busy.
// m_envoiEnCours is what _enregistrer tests to refuse a second send.
void CreateObjectifScreen::definirEnvoi(bool enCours)
{
    m_envoiEnCours = enCours;
    for (QWidget* w : std::initializer_list<QWidget*>{m_types, m_precedente, m_suivante, m_ca, m_marge})
        w->setEnabled(!enCours);
    m_creer->definirOccupe(enCours);
}

QCoro::Task<> CreateObjectifScreen::_enregistrer()
{
    if (m_envoiEnCours)
        co_return;
    const std::optional<Nombre> ca = lireNombrePoint(m_ca->texte().trimmed());
    const std::optional<Nombre> marge = lireNombrePoint(m_marge->texte().trimmed());
    // One target is enough: a turnover with no margin passes, and the margin goes to the
    // repository as nullopt.
    if (!ca && !marge) {
        definirMessage(m_erreur, QStringLiteral("Renseignez au moins un objectif (CA ou marge)."));
        co_return;
    }
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
    if (!boutique || !utilisateur)
        co_return;
    // Becomes null if the screen is destroyed during the await; it is tested before any member is
    // used again.
    QPointer<CreateObjectifScreen> moi(this);
    definirEnvoi(true);
    definirMessage(m_erreur, std::nullopt);
    const PeriodeObjectif p = periode();
    std::exception_ptr echec;
    try {
        const std::shared_ptr<ObjectifRepository> depot = c.lire(objectifRepositoryProvider);
        QCoro::Task<> creation = depot->creerObjectif(utilisateur->uid, *boutique, minuitLocal(p.debut),
                                                      minuitLocal(p.fin), ca, marge, m_type);
        co_await std::move(creation);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    // Done before the error test, so the form is usable again on both paths.
    definirEnvoi(false);
    if (echec) {
        definirMessage(m_erreur, texteEchecOperation(echec));
        co_return;
    }
    afficherMessage(this, QStringLiteral("Objectif créé."), BarreMessage::Genre::Succes, 4000);
    // Comes last because it leaves the screen; the message is posted while the screen is still
    // there.
    c.lire(appRouterProvider)->pop();
}
