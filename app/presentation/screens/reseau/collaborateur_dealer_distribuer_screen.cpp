/*
 * Runs a one-column form that sends an amount of credit to a shop, with two asynchronous
 * operations behind it: the search and the distribution. Typing restarts a delay whose end
 * launches the search, a click on a result fixes the shop, and the button asks for confirmation
 * before calling the repository. Each step records its outcome in members, then calls
 * actualiser(), which derives the state of the widgets from them. Answers are applied only if the
 * screen still exists, and search answers only if no newer search has begun. While m_distribution
 * is true, the inputs are disabled and the button has no action.
 */
#include "app/presentation/screens/reseau/collaborateur_dealer_distribuer_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/core/repositories/reseau/collaborateur_dealer_repository.h"
#include "app/core/services/echec_fonction_normalise.h"
#include "app/core/utils/forfaits/formats_credit.h"
#include "app/core/utils/texte/recherche_differee.h"
#include "app/presentation/providers/reseau/collaborateurs_dealer_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/router/remplacement.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"

QString nouvelleCleDistribution()
{
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString cle;
    cle.reserve(32);
    // Counts accepted characters, not draws, so a rejected byte never shortens the key.
    while (cle.size() < 32) {
        // 248 = 4 × 62: bytes above it are drawn again, so that every character is equally likely.
        const quint32 octet = QRandomGenerator::system()->generate() & 0xFF;
        // 247 % 62 = 61 gives '9', the last character. Without the redraw, 248 to 255 would fall
        // on indexes 0 to 7, giving A to H five source bytes each against four for the others.
        if (octet < 248)
            cle.append(alphabet.at(octet % 62));
    }
    return cle;
}

CollaborateurDealerDistribuerScreen::CollaborateurDealerDistribuerScreen(Conteneur& conteneur,
                                                                         QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_attente(new RechercheDifferee(this))
{
    setObjectName(QStringLiteral("collaborateurDealerDistribuerScreen"));
    AppTheme::fondEcran(*this);
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(new BarreApplication(QStringLiteral("Distribuer du Crédit Talvo"), this));
    auto* centrage = new QHBoxLayout;
    auto* contenu = new QWidget(this);
    contenu->setMaximumWidth(560);
    centrage->addStretch(1);
    // With stretch 100 against 1 and 1, the form takes nearly the whole width of a narrow window.
    // Once it reaches its 560 maximum, the two side stretches share the rest equally and keep it
    // centred.
    centrage->addWidget(contenu, 100);
    centrage->addStretch(1);
    disposition->addLayout(centrage, 1);
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(16, 16, 16, 16);
    colonne->setSpacing(10);
    const StyleTexte rouge = AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::erreur));

    m_champRecherche =
        champTexte(QStringLiteral("rechercheBoutique"), QStringLiteral("Rechercher une boutique"),
                   QStringLiteral("Nom de la boutique (2 lettres minimum)..."), {}, contenu);
    // The redraw happens at once, before the delay ends, because the "no shop" label depends on
    // the length of the typed text.
    connect(m_champRecherche->saisie(), &QLineEdit::textChanged, this, [this] {
        m_attente->relancer();
        actualiser();
    });
    connect(m_attente, &RechercheDifferee::echue, this, [this] { lancerDetache(rechercher(), this); });
    colonne->addWidget(m_champRecherche);
    m_progression = indicateurProgression(contenu, QStringLiteral("rechercheEnCours"));
    colonne->addWidget(m_progression);
    m_messageRecherche = texteEcran(QString(), QStringLiteral("erreurRecherche"), rouge, contenu);
    colonne->addWidget(m_messageRecherche);
    m_aucune = texteEcran(QStringLiteral("Aucune boutique trouvée."), QStringLiteral("aucuneBoutique"),
                          AppTextStyles::texteCourant(), contenu);
    colonne->addWidget(m_aucune);
    m_liste = new QListWidget(contenu);
    m_liste->setObjectName(QStringLiteral("resultatsBoutiques"));
    // Hands over the row rather than the item: actualiser() destroys and recreates the items,
    // while row i always stands for m_resultats[i].
    connect(m_liste, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choisir(m_liste->row(item)); });
    colonne->addWidget(m_liste);
    m_libelleChoisie = texteEcran(QString(), QStringLiteral("boutiqueChoisie"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Medium), contenu);
    colonne->addWidget(m_libelleChoisie);

    m_champMontant = champTexte(QStringLiteral("montant"), QStringLiteral("Montant"),
                                QStringLiteral("Ex : 1000"), {}, contenu);
    // Lets an empty text and "0" through; montant() is what turns these down.
    m_champMontant->saisie()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_champMontant));
    connect(m_champMontant->saisie(), &QLineEdit::textChanged, this, [this] { actualiser(); });
    colonne->addWidget(m_champMontant);
    m_messageErreur = texteEcran(QString(), QStringLiteral("erreurDistribution"), rouge, contenu);
    colonne->addWidget(m_messageErreur);
    m_bouton = new PrimaryButton(QStringLiteral("Distribuer"), {}, contenu);
    m_bouton->setObjectName(QStringLiteral("distribuer"));
    colonne->addWidget(m_bouton);
    colonne->addStretch(1);
    // First pass over the empty state: it hides the messages and the list, and leaves the button
    // without action.
    actualiser();
}

// The delay object is a child of this screen, so it still exists here; Qt deletes children later,
// in the base destructor.
CollaborateurDealerDistribuerScreen::~CollaborateurDealerDistribuerScreen()
{
    m_attente->annuler();
}

// Changing the shop or amount on screen doesn't alter this value: the old key stays until the next
// confirmed distribution replaces it.
std::optional<QString> CollaborateurDealerDistribuerScreen::cleEnAttente() const
{
    return m_cle ? std::optional(m_cle->cle) : std::nullopt;
}

QCoro::Task<> CollaborateurDealerDistribuerScreen::rechercher()
{
    // Taken before the length test, so that shortening the text also outdates a search still
    // waiting for its answer.
    const quint64 numero = m_attente->nouvelleRequete();
    const QString terme = m_champRecherche->texte().trimmed();
    if (terme.size() < 2) {
        m_resultats.clear();
        // Needed here because an outdated search returns without lowering this flag; the progress
        // bar would otherwise stay visible.
        m_recherche = false;
        m_erreurRecherche.reset();
        actualiser();
        co_return;
    }
    m_recherche = true;
    m_erreurRecherche.reset();
    actualiser();
    QPointer<CollaborateurDealerDistribuerScreen> moi(this);
    // Stays empty on failure, which sets a failed search apart from one that succeeds with no
    // shop.
    std::optional<QList<AppBoutiqueRecherchee>> resultats;
    QString erreur;
    try {
        const std::shared_ptr<CollaborateurDealerRepository> depot =
            conteneur().lire(collaborateurDealerRepositoryProvider);
        QCoro::Task<QList<AppBoutiqueRecherchee>> recherche = depot->rechercherBoutiques(terme);
        resultats = co_await std::move(recherche);
    } catch (const CollaborateurDealerException& e) {
        erreur = e.message();
    } catch (...) {
        erreur = QStringLiteral("Recherche impossible.");
    }
    // The pointer is tested first, since m_attente belongs to the screen. An outdated answer
    // changes nothing, not even m_recherche, which now describes the newer search.
    if (!moi || !m_attente->estCourante(numero))
        co_return;
    m_recherche = false;
    if (resultats)
        m_resultats = *resultats;
    else
        m_erreurRecherche = erreur;
    actualiser();
}

void CollaborateurDealerDistribuerScreen::choisir(int ligne)
{
    if (m_distribution || ligne < 0 || ligne >= m_resultats.size())
        return;
    // A copy, so the choice survives a later search that replaces m_resultats.
    m_choisie = m_resultats.at(ligne);
    actualiser();
}

// "1000" gives 1000; an empty text, "0" and a number too large for 64 bits, such as
// 9223372036854775808, give nothing.
std::optional<qint64> CollaborateurDealerDistribuerScreen::montant() const
{
    bool ok = false;
    const qint64 n = m_champMontant->texte().trimmed().toLongLong(&ok);
    return ok && n >= 1 ? std::optional(n) : std::nullopt;
}

bool CollaborateurDealerDistribuerScreen::peutDistribuer() const
{
    return !m_distribution && m_choisie && montant();
}

// Remembers a single pair. After a failed 1000 to shop A, a retry of 1000 to A gets the same key,
// while 2000 to A draws a new one; going back to 1000 then draws a third.
QString CollaborateurDealerDistribuerScreen::cleCourante(const QString& boutiqueId, qint64 montant)
{
    if (!m_cle || m_cle->boutiqueId != boutiqueId || m_cle->montant != montant)
        m_cle = CleEnAttente{nouvelleCleDistribution(), boutiqueId, montant};
    return m_cle->cle;
}

QCoro::Task<> CollaborateurDealerDistribuerScreen::distribuer()
{
    const std::optional<qint64> somme = montant();
    if (!somme || !m_choisie || m_distribution)
        co_return;
    // Shop and amount are held in locals before the dialog opens, so what is sent is what the
    // question displayed, whatever happens to the members in the meantime.
    const AppBoutiqueRecherchee boutique = *m_choisie;
    QPointer<CollaborateurDealerDistribuerScreen> moi(this);
    OptionsConfirmation options{.titre = QStringLiteral("Confirmation"),
                                .message = QStringLiteral("Distribuer ") +
                                           formaterMontantEntier(double(*somme)) + QStringLiteral(" à ") +
                                           boutique.nom + QStringLiteral(" ?"),
                                .libelleConfirmer = QStringLiteral("Distribuer")};
    QCoro::Task<bool> confirmation = demanderConfirmation(this, std::move(options));
    const bool confirme = co_await std::move(confirmation);
    if (!moi || !confirme)
        co_return;
    // Drawn only after the user agrees, so a refusal leaves m_cle as it was. It is stored before
    // the call, so a failure finds it in place for the retry.
    const QString cle = cleCourante(boutique.id, *somme);
    m_distribution = true;
    m_erreur.reset();
    actualiser();

    // After the try block exactly one of these two is set, which is what allows echec to be
    // dereferenced below without a test.
    std::optional<ResultatDistributionCollaborateur> resultat;
    std::optional<CollaborateurDealerException> echec;
    try {
        const std::shared_ptr<CollaborateurDealerRepository> depot =
            conteneur().lire(collaborateurDealerRepositoryProvider);
        QCoro::Task<ResultatDistributionCollaborateur> appel = depot->distribuer(boutique.id, cle, *somme);
        resultat = co_await std::move(appel);
    } catch (const CollaborateurDealerException& e) {
        echec = e;
    } catch (...) {
        // Gives unexpected exceptions the same type as the repository's own, so the code and
        // message are read in one way below.
        echec = CollaborateurDealerException(EchecFonctionNormalise::texteGenerique());
    }
    if (!moi)
        co_return;
    // m_distribution stays true on this path, keeping the button inactive until the route is
    // replaced. The message is requested first, while this screen is still in place.
    if (resultat) {
        m_cle.reset();
        afficherMessage(this,
                        QStringLiteral("Distribution effectuée. Il vous reste ") +
                            formaterMontantEntier(double(resultat->enveloppeRestante)) + QStringLiteral("."),
                        BarreMessage::Genre::Succes);
        remplacer(*conteneur().lire(appRouterProvider), QStringLiteral("/collaborateur-dealer"));
        co_return;
    }
    // Keeping the key here would send the refused one again on the next try with the same shop and
    // amount.
    if (echec->code() == QLatin1String("already-exists"))
        m_cle.reset();
    m_distribution = false;
    m_erreur = echec->message();
    actualiser();
}

// Must follow every change to the members it reads, since nothing else refreshes these widgets
// after construction. It can be repeated freely: it starts no operation itself.
void CollaborateurDealerDistribuerScreen::actualiser()
{
    m_champRecherche->setEnabled(!m_distribution);
    m_progression->setVisible(m_recherche);
    m_messageRecherche->setText(m_erreurRecherche.value_or(QString()));
    m_messageRecherche->setVisible(m_erreurRecherche.has_value());
    m_aucune->setVisible(!m_recherche && !m_erreurRecherche && m_resultats.isEmpty() &&
                         m_champRecherche->texte().trimmed().size() >= 2);
    m_liste->clear();
    for (const AppBoutiqueRecherchee& b : std::as_const(m_resultats)) {
        auto* ligne = new QListWidgetItem(b.nom, m_liste);
        ligne->setData(Qt::UserRole, b.id);
        // The selection vanished with the old items; it is restored by id, because a shop can
        // stand on another row in new results.
        if (m_choisie && m_choisie->id == b.id)
            ligne->setSelected(true);
    }
    // As tall as its lines, five at most.
    const int lignesVisibles = std::min<int>(m_liste->count(), 5);
    // With 8 results, rows of 20 and a frame of 1, the height is 5 × 20 + 2 = 102 and the rest
    // scrolls. The test avoids sizeHintForRow(0) on an empty list, where it returns -1.
    if (lignesVisibles > 0)
        m_liste->setFixedHeight(lignesVisibles * m_liste->sizeHintForRow(0) + 2 * m_liste->frameWidth());
    m_liste->setVisible(!m_resultats.isEmpty());
    m_liste->setEnabled(!m_distribution);
    m_libelleChoisie->setText(m_choisie ? QStringLiteral("Boutique choisie : ") + m_choisie->nom : QString());
    m_libelleChoisie->setVisible(m_choisie.has_value());
    m_champMontant->setEnabled(!m_distribution);
    m_messageErreur->setText(m_erreur.value_or(QString()));
    m_messageErreur->setVisible(m_erreur.has_value());
    m_bouton->setText(m_distribution ? QStringLiteral("Distribution en cours...")
                                     : QStringLiteral("Distribuer"));
    // The action is decided at each refresh, which is why edits to the amount call actualiser().
    // distribuer() still repeats the checks when it starts.
    m_bouton->definirAction(peutDistribuer()
                                ? std::function<void()>([this] { lancerDetache(distribuer(), this); })
                                : std::function<void()>());
}
