/*
 * Each pass of construire looks at the shop, the profile and the rights, then puts up the progress
 * page, the restricted page or the list. For the list it installs a paged read in m_suiviListe
 * under a key made of shop, author and period, and afficherSessions filters what was received into
 * the model, from which ligneSession draws the cards. Choosing another period changes the two
 * dates and starts a new pass, hence a new key. Names and the gap threshold are read apart, once,
 * and the cards are redrawn when they arrive. Rights and uid are stored in members before the list
 * is shown, because filtering and drawing depend on them.
 */
#include "app/presentation/screens/caisse/historique_sessions_caisse_screen.h"

#include <any>

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/boutique/noms_collaborateurs.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/finance/montant_caisse.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/caisse/textes_session_caisse.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/carte_cliquable.h"
#include "app/presentation/widgets/champs/selecteur_employe.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/bandeaux_liste_rest.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/boutons_actualiser_liste.h"
#include "app/presentation/widgets/ecrans/message_recherche_limitee.h"
#include "app/presentation/widgets/ecrans/pied_voir_plus.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "app/presentation/widgets/money/selecteur_periode.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/texte_erreur.h"

namespace
{

const QString moduleCaisse = QStringLiteral("caisse");

} // namespace

HistoriqueSessionsCaisseScreen::HistoriqueSessionsCaisseScreen(Conteneur& conteneur, QWidget* parent)
    : EcranListeEmployes(conteneur, QStringLiteral("Historique des sessions de caisse"), parent)
    , m_suiviListe(this, QStringLiteral("actualiserSessions"), [this] { afficherSessions(); })
{
    setObjectName(QStringLiteral("historiqueSessionsCaisseScreen"));
    // The first period is the last 30 days up to now: 30 × 86400 = 2592000 seconds. Both bounds
    // carry the time of day until a period is picked, after which they are midnights.
    m_fin = conteneur.lire(horlogeProvider)->maintenantDateTime();
    m_debut = m_fin.addSecs(-2592000);
    // The dates must be set before this call, since the read and its key are built from them.
    demarrer();
}

HistoriqueSessionsCaisseScreen::~HistoriqueSessionsCaisseScreen()
{
    // Done while the members still exist, as the list's callback captures this screen.
    fermerListe();
}

void HistoriqueSessionsCaisseScreen::construire(Lecteur& l)
{
    // All five providers are watched before the first return, so a pass depends on the same values
    // whichever page it ends on.
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const EtatAsync<std::optional<AppUserProfile>> etatProfil = l.watch(currentUserProfileProvider);
    const std::optional<AppUserProfile> profil = profilCourant(etatProfil);
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    const EtatAsync<std::optional<UtilisateurCloud>> auth = l.watch(authStateProvider);
    QWidget* barre = m_barre->parentWidget();
    // The rights count as known once both the permissions and the profile have data, because the
    // account type from the profile also enters each permission check.
    const bool droitsEnChargement = !permissions.aDonnee() || !etatProfil.aDonnee();
    // The profile or the rights read again (a new snapshot): the body shown stays until they are known.
    if (boutique && droitsEnChargement && !m_genreCorps.isEmpty() &&
        m_genreCorps != QStringLiteral("chargement"))
        return;
    // Reached without a shop, or on a first load when no real page is up yet. The list is closed
    // so that nothing of a former shop stays displayed.
    if (!boutique || droitsEnChargement) {
        barre->hide();
        fermerListe();
        // The kind is compared first so that repeated passes keep the progress page already there
        // instead of building another.
        if (m_genreCorps != QStringLiteral("chargement"))
            remplacerCorps(pageChargement(this), QStringLiteral("chargement"));
        return;
    }
    barre->show();
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    // Dereferencing is allowed here because droitsEnChargement was false, so the permissions have
    // data.
    const Carte& carte = *permissions.valeur();
    if (!aLaPermission(QStringLiteral("voir_historique_sessions_caisse"), moduleCaisse, carte, type)) {
        fermerListe();
        if (m_genreCorps != QStringLiteral("restreint"))
            remplacerCorps(texteCentreEcran(QStringLiteral("— Accès restreint —"),
                                            QStringLiteral("accesRestreint"), this),
                           QStringLiteral("restreint"));
        return;
    }
    // The session user isn't waited for. Until it is known m_uid is empty, and someone limited to
    // their own sessions then sees just those whose employeId is empty too.
    const std::optional<UtilisateurCloud> utilisateur = auth.aDonnee() ? *auth.valeur() : std::nullopt;
    m_uid = utilisateur ? utilisateur->uid : QString();
    // These two rights must be stored before afficherSessions, because corpsListe and filtrer read
    // the first and ligneSession the second.
    m_tousEmployes = aLaPermission(QStringLiteral("voir_sessions_tous_employes"), moduleCaisse, carte, type);
    m_voirAttendu = aLaPermission(QStringLiteral("voir_montant_attendu_session"), moduleCaisse, carte, type);
    // The two flags keep later passes from starting the read again, whether it is under way or
    // finished.
    if (!m_nomsCharges && !m_nomsEnCours)
        lancerDetache(_chargerNoms(*boutique), this);
    installerListe(*boutique, auteurAffiche());
    // Called even when the key is unchanged, since the rights that decide the filter may have
    // changed in this pass.
    afficherSessions();
}

void HistoriqueSessionsCaisseScreen::installerListe(const QString& boutiqueId,
                                                    const std::optional<QString>& filtre)
{
    // Shop, author and both bounds identify the read, with "*" standing for no author. Shop b1
    // without author and with bounds at 1000 and 2000 ms gives b1|*|1000|2000.
    const QString cle = boutiqueId + QLatin1Char('|') + filtre.value_or(QStringLiteral("*")) +
                        QLatin1Char('|') + QString::number(m_debut.toMSecsSinceEpoch()) + QLatin1Char('|') +
                        QString::number(m_fin.toMSecsSinceEpoch());
    const bool nouvelle = m_suiviListe.installer(cle, m_barre, [&] {
        return SessionCaisseRepository::listeSessionsClotureesRest(boutiqueId, m_debut, filtre, m_fin);
    });
    // A new list drops the recorded kind, so that the body built around the former list isn't
    // taken for the current one.
    if (nouvelle)
        m_genreCorps.clear();
}

// Stops the read and empties the shown sessions together, so that sessionsAffichees() doesn't
// return rows from a closed list.
void HistoriqueSessionsCaisseScreen::fermerListe()
{
    m_suiviListe.fermer();
    m_affichees.clear();
}

// Deletes nothing, as the widgets belong to the body and the model to its view. m_modele is a
// plain pointer and must be reset by hand, whereas the QPointers would also clear themselves.
void HistoriqueSessionsCaisseScreen::oublierListe()
{
    m_vue.clear();
    m_modele = nullptr;
    m_vide.clear();
    m_limite.clear();
}

QWidget* HistoriqueSessionsCaisseScreen::corpsListe(bool choixEmploye)
{
    auto* corps = new QWidget(this);
    QVBoxLayout* colonne = colonneListe(corps);
    auto* filtres = new QHBoxLayout;
    filtres->setContentsMargins(16, 0, 16, 0);
    filtres->setSpacing(12);
    auto* periode =
        new SelecteurPeriode(*conteneur().lire(horlogeProvider), m_debut.date(), m_fin.date(), true, corps);
    periode->setObjectName(QStringLiteral("selecteurPeriode"));
    // The chosen days become midnights, so m_fin is the start of the last day; filtrer adds the
    // rest of that day. Both dates are set before the rebuild, which reaches installerListe with a
    // different key.
    connect(periode, &SelecteurPeriode::periodeChoisie, this, [this](QDate debut, QDate fin) {
        m_debut = QDateTime(debut, QTime(0, 0));
        m_fin = QDateTime(fin, QTime(0, 0));
        m_partie->reconstruire();
    });
    filtres->addWidget(periode, 1, Qt::AlignBottom);
    if (choixEmploye)
        filtres->addWidget(selecteurEmploye(corps), 1);
    colonne->addLayout(filtres);
    m_limite =
        ajouterEtatListe(colonne, m_suiviListe.liste(), QStringLiteral("rechercheLimiteeSessions"), corps);

    // Rows are identified by session id. The display role gives the employee id, but the visible
    // card comes from ligneSession.
    m_modele = new ModeleListe<AppSessionCaisse>([](const AppSessionCaisse& s) { return s.id; },
                                                 [](const AppSessionCaisse& s, int role) {
                                                     return role == Qt::DisplayRole ? QVariant(s.employeId)
                                                                                    : QVariant();
                                                 });
    auto* vue = new VueListeCartes(corps, [this](const QModelIndex& index, QWidget* parent) {
        return ligneSession(m_modele->ligne(index.row()), parent);
    });
    vue->setObjectName(QStringLiteral("listeSessions"));
    // The view owns the model, so both go together when the body is replaced; the card builder
    // above reads m_modele and needs it for as long as the view draws.
    m_modele->setParent(vue);
    vue->setModel(m_modele);
    m_vue = vue;
    colonne->addWidget(vue, 1);
    // The message and the view take the same stretch in the column, and afficherSessions shows one
    // or the other.
    m_vide = texteCentreEcran(QStringLiteral("Aucune session sur cette période."),
                              QStringLiteral("aucuneSession"), corps);
    m_vide->hide();
    colonne->addWidget(m_vide, 1);
    colonne->addWidget(m_suiviListe.piedVoirPlus(corps));
    return corps;
}

// Applies the rights and the period again to the rows received, on top of the filter given to the
// read.
QList<AppSessionCaisse> HistoriqueSessionsCaisseScreen::filtrer(const QList<AppSessionCaisse>& recues) const
{
    // Extends the end by a day so that the last day counts in full. With an end picked as 10 March
    // 00:00 the limit is 11 March 00:00, and a session closed on 10 March at 18:30 is kept.
    const QDateTime limite = m_fin.addSecs(86400);
    QList<AppSessionCaisse> retenues;
    for (const AppSessionCaisse& s : recues) {
        if (!m_tousEmployes && s.employeId != m_uid)
            continue;
        // The picked employee matters just to those who may see everyone; no pick keeps all
        // employees.
        if (m_tousEmployes && m_employe && s.employeId != *m_employe)
            continue;
        // A session without a closing date is left out, so the rows kept all have one.
        if (!s.dateCloture || *s.dateCloture < m_debut || *s.dateCloture > limite)
            continue;
        retenues.append(s);
    }
    return retenues;
}

void HistoriqueSessionsCaisseScreen::afficherSessions()
{
    if (!m_suiviListe.liste())
        return;
    // Past this test the list body is in place, which is why the model, the view and the messages
    // are used below without checking them.
    if (!afficherListeOuErreur(m_suiviListe.erreurLecture(), m_suiviListe.recues().has_value(),
                               QStringLiteral("erreurSessions"),
                               [this] { return corpsListe(m_tousEmployes); }))
        return;
    m_affichees = m_suiviListe.recues() ? filtrer(*m_suiviListe.recues()) : QList<AppSessionCaisse>();
    m_modele->remplacer(m_affichees);
    // Nothing received yet is not the same as an empty result: the "Aucune session" message waits
    // for an answer, and until then the empty view stays visible.
    const bool vide = m_suiviListe.recues() && m_affichees.isEmpty();
    m_vide->setVisible(vide);
    m_vue->setVisible(!vide);
    // Counts the rows left after filtering, not those received.
    m_limite->definirLignesAffichees(static_cast<int>(m_affichees.size()));
}

QWidget* HistoriqueSessionsCaisseScreen::ligneSession(const AppSessionCaisse& s, QWidget* parent)
{
    // The session is captured by copy because the model's rows may be replaced before the click.
    auto* ligne = new CarteCliquable(
        [this, s] {
            conteneur()
                .lire(appRouterProvider)
                ->push(QStringLiteral("/sessions-caisse/") + s.id, std::any(s));
        },
        parent);
    ligne->setObjectName(QStringLiteral("ligneSession"));
    ligne->setStyleSheet(QStringLiteral("QFrame#ligneSession { background: white; border-radius: 12px; }"));
    auto* disposition = new QHBoxLayout(ligne);
    disposition->setContentsMargins(16, 12, 16, 12);
    disposition->setSpacing(12);

    auto* gauche = new QVBoxLayout;
    gauche->setSpacing(2);
    const StyleTexte& leger = AppTextStyles::texteLeger();
    // The employee id stands in while the name is unknown, either before _chargerNoms ends or when
    // it found none.
    gauche->addWidget(texteEcran(m_noms.value(s.employeId, s.employeId), QStringLiteral("nomSession"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::Bold), ligne));
    gauche->addWidget(texteEcran(formaterDateHeure(s.dateOuverture) + QStringLiteral(" → ") +
                                     formaterDateHeure(s.dateCloture),
                                 QStringLiteral("heuresSession"), leger, ligne));
    gauche->addWidget(texteEcran(QStringLiteral("Total encaissé : ") + texteMontantEntier(s.totalVentesEnc) +
                                     QStringLiteral(" (") + QString::number(s.nbVentes) +
                                     QStringLiteral(" vente(s))"),
                                 QStringLiteral("totalSession"), leger, ligne));
    // Needs both the right to see the expected amount and a recorded amount.
    if (m_voirAttendu && s.montantAttenduEnc)
        gauche->addWidget(texteEcran(QStringLiteral("Attendu : ") + texteMontantEntier(*s.montantAttenduEnc),
                                     QStringLiteral("attenduSession"), leger, ligne));
    if (s.commentaireEcart && !s.commentaireEcart->isEmpty())
        gauche->addWidget(texteEcran(QStringLiteral("Commentaire : ") + *s.commentaireEcart,
                                     QStringLiteral("commentaireSession"), leger, ligne));
    disposition->addLayout(gauche, 1);

    auto* droite = new QVBoxLayout;
    droite->setSpacing(2);
    // The threshold is 0 until _chargerNoms has read the shop's setting, so a card drawn earlier
    // may change colour when it is redrawn.
    const QColor couleur(couleurEcart(s.ecartCaisseEnc, m_seuil));
    QLabel* ecart =
        texteEcran(texteEcart(s.ecartCaisseEnc), QStringLiteral("ecartSession"),
                   AppTextStyles::texteCourant().avecGraisse(QFont::Bold).avecCouleur(couleur), ligne);
    ecart->setProperty("couleur", couleur.name());
    ecart->setAlignment(Qt::AlignRight);
    droite->addWidget(ecart);
    if (s.fondClotureCompteEnc) {
        QLabel* compte =
            texteEcran(QStringLiteral("Fond compté : ") + texteMontantEntier(*s.fondClotureCompteEnc),
                       QStringLiteral("fondCompteSession"), leger, ligne);
        compte->setAlignment(Qt::AlignRight);
        droite->addWidget(compte);
    }
    droite->addStretch(1);
    disposition->addLayout(droite);
    return ligne;
}

// Reads the gap threshold, then the collaborators' names. The shop id is taken by value because
// the coroutine outlives the caller's reference.
QCoro::Task<> HistoriqueSessionsCaisseScreen::_chargerNoms(QString boutiqueId)
{
    // Set before the first wait, so that a pass of construire in the meantime doesn't launch a
    // second read.
    m_nomsEnCours = true;
    // The screen may be destroyed during a wait, so moi is tested after each one before any member
    // is touched.
    QPointer<HistoriqueSessionsCaisseScreen> moi(this);
    const std::shared_ptr<SessionCaisseRepository> repo = conteneur().lire(sessionCaisseRepositoryProvider);
    BaseDocuments* documents = conteneur().lire(firestoreProvider);
    std::exception_ptr echec;
    std::optional<Nombre> seuil;
    try {
        const Flux<AppConfigCaisse> config = repo->ecouterConfigCaisse(boutiqueId);
        const AppConfigCaisse lue = co_await config.premier();
        // Kept in a local until the screen is known to exist still.
        seuil = lue.seuilEcartCommentaire;
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (seuil)
        m_seuil = *seuil;
    // A failed threshold read skips the names, and the cards go on showing ids.
    if (!echec) {
        NomsCollaborateurs lus = co_await lireNomsCollaborateurs(*documents, boutiqueId);
        if (!moi)
            co_return;
        // Names that were read are kept even when the result also carries a failure.
        m_noms = std::move(lus.noms);
        echec = lus.echec;
    }
    if (echec)
        qDebug().noquote() << QStringLiteral("Erreur de résolution des noms : ") + texteErreur(echec);
    // Set after a failure too, which is merely logged, so later passes don't repeat the read.
    m_nomsCharges = true;
    m_nomsEnCours = false;
    // Cards already drawn show ids and colours from the old threshold, hence the full redraw.
    if (m_vue)
        m_vue->reconstruireTout();
}
