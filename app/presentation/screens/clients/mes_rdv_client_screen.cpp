/*
 * Displays a client's appointments grouped by shop and lets them cancel one. The constructor
 * builds four stacked pages and starts the load, which picks the error page or hands its groups to
 * the drawing step. Drawing rebuilds the cards from the stored groups, so a change of state
 * appears only after another redraw. A cancellation asks for confirmation, redraws with the
 * buttons disabled, calls the server, reloads on success and redraws with the buttons enabled.
 * Each coroutine checks that the screen still exists after a wait.
 */
#include "app/presentation/screens/clients/mes_rdv_client_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/services/appel_fonction_client.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/boite_teintee.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/disposition/vider_disposition.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/nombre.h"

namespace
{

// These values are used as indexes into m_pages, so their order must match the order of the
// addWidget calls in the constructor.
enum Page { chargement, erreur, vide, liste };

constexpr QRgb ambre = 0xFFD97706;

QString libelleStatut(const QString& statut)
{
    static const QHash<QString, QString> libelles{{QStringLiteral("planifie"), QStringLiteral("Planifié")},
                                                  {QStringLiteral("confirme"), QStringLiteral("Confirmé")},
                                                  {QStringLiteral("en_cours"), QStringLiteral("En cours")},
                                                  {QStringLiteral("realise"), QStringLiteral("Réalisé")},
                                                  {QStringLiteral("annule"), QStringLiteral("Annulé")},
                                                  {QStringLiteral("no_show"), QStringLiteral("No-show")}};
    // An unknown status is displayed as received rather than hidden.
    return libelles.value(statut, statut);
}

QRgb couleurStatut(const QString& statut)
{
    if (statut == QLatin1String("realise"))
        return CouleursApp::succes;
    if (statut == QLatin1String("annule") || statut == QLatin1String("no_show"))
        return CouleursApp::erreur;
    if (statut == QLatin1String("en_cours"))
        return ambre;
    // Covers "planifie" and "confirme", as well as any status not tested above.
    return CouleursApp::secondaire;
}

} // namespace

MesRdvClientScreen::MesRdvClientScreen(Conteneur& conteneur, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(conteneur)
{
    setObjectName(QStringLiteral("mesRdvClientScreen"));
    AppTheme::fondEcran(*this);
    auto* exterieur = new QVBoxLayout(this);
    exterieur->setContentsMargins(0, 0, 0, 0);
    exterieur->setSpacing(0);
    exterieur->addWidget(new BarreApplication(QStringLiteral("Mes rendez-vous"), this));
    m_pages = new QStackedWidget(this);
    exterieur->addWidget(m_pages, 1);
    // The first page added to a QStackedWidget becomes the current one, so the loading page is
    // visible until _charger picks another.
    m_pages->addWidget(pageChargement(m_pages));
    // Created empty; _charger writes the text just before it switches to this page.
    m_erreur = texteErreurCentreEcran(QString(), QStringLiteral("erreurChargement"), m_pages);
    m_pages->addWidget(m_erreur);
    m_pages->addWidget(texteCentreEcran(QStringLiteral("Aucun rendez-vous pour le moment."),
                                        QStringLiteral("aucunRdv"), m_pages));
    m_liste = new QWidget(m_pages);
    m_pages->addWidget(m_liste);
    auto* disposition = new QVBoxLayout(m_liste);
    disposition->setContentsMargins(0, 0, 0, 0);
    const ColonneDefilante defilante = colonneDefilante(m_liste, 24, 12);
    disposition->addWidget(defilante.zone);
    m_colonne = defilante.colonne;
    // Started last, because the coroutine uses m_erreur, m_pages and m_colonne, which must exist
    // by then.
    lancerDetache(_charger(), this);
}

// Used for the first load and again after a cancellation. It does not go back to the loading page,
// so during a reload the cards stay visible.
QCoro::Task<> MesRdvClientScreen::_charger()
{
    // Turns null if the screen is closed during the call; members may be touched only after the
    // test below.
    QPointer<MesRdvClientScreen> moi(this);
    m_chargement = true;
    std::optional<QString> echec;
    QList<std::pair<QString, QList<RdvClient>>> rdv;
    try {
        QCoro::Task<Carte> appel = AppelFonctionClient::appeler(QStringLiteral("lireMesRdvClient"), {});
        const Carte reponse = co_await std::move(appel);
        // Kept in a local until the screen is known to exist, so a failed call or a failed
        // conversion leaves the stored groups as they were.
        rdv = rdvClientParBoutique(reponse);
    } catch (...) {
        // Turned into text here because std::current_exception only gives the error while the
        // handler is active.
        echec = descriptionEchec(std::current_exception());
    }
    if (!moi)
        co_return;
    m_chargement = false;
    if (echec) {
        m_erreur->setText(QStringLiteral("Erreur lors du chargement : ") + *echec);
        m_pages->setCurrentIndex(erreur);
        co_return;
    }
    m_rdvParBoutique = rdv;
    afficher();
}

void MesRdvClientScreen::afficher()
{
    if (m_rdvParBoutique.isEmpty()) {
        m_pages->setCurrentIndex(vide);
        return;
    }
    QWidget* contenu = m_colonne->parentWidget();
    // The cards are rebuilt from scratch, so the old ones are removed first or each redraw would
    // add a second set.
    viderDisposition(m_colonne);
    for (const auto& [boutiqueId, rdvs] : m_rdvParBoutique) {
        // The heading takes the shop's name from the group's first appointment, so a group must
        // not be empty.
        m_colonne->addWidget(texteEcran(rdvs.front().nomBoutique, QStringLiteral("boutique/") + boutiqueId,
                                        AppTextStyles::titre(), contenu));
        for (const RdvClient& r : rdvs)
            m_colonne->addWidget(carte(r, contenu));
    }
    // Takes up the spare height, which keeps a short list at the top.
    m_colonne->addStretch(1);
    m_pages->setCurrentIndex(liste);
}

// The object names end with the appointment's id, which keeps them distinct from one card to
// another. The lower part is either nothing, the cancel button or the notice on the deadline.
QWidget* MesRdvClientScreen::carte(const RdvClient& rdv, QWidget* parent)
{
    QFrame* cadre = boiteTeintee(QStringLiteral("rdv/") + rdv.rdvId, CouleursApp::fond, 12, parent);
    auto* colonne = new QVBoxLayout(cadre);
    auto* entete = new QHBoxLayout;
    entete->addWidget(
        texteEcran(rdv.nomService, QStringLiteral("service/") + rdv.rdvId, AppTextStyles::sousTitre(), cadre),
        1);
    entete->addWidget(pastilleCarte(libelleStatut(rdv.statut), QStringLiteral("statut/") + rdv.rdvId,
                                    couleurStatut(rdv.statut), cadre));
    colonne->addLayout(entete);
    // The quotes make "à" literal text in the format: 5 March at 14:30 reads 05/03, the year, then
    // "à 14:30".
    colonne->addWidget(texteEcran(rdv.dateHeure.toString(QStringLiteral("dd/MM/yyyy 'à' HH:mm")),
                                  QStringLiteral("date/") + rdv.rdvId, AppTextStyles::texteCourant(), cadre));
    if (rdv.nomEmploye)
        colonne->addWidget(texteEcran(QStringLiteral("Avec ") + *rdv.nomEmploye,
                                      QStringLiteral("employe/") + rdv.rdvId, AppTextStyles::texteCourant(),
                                      cadre));
    // The warning needs both flags; an overbooked slot with visibiliteCreneaux off displays
    // nothing about it.
    if (rdv.surbooking && rdv.visibiliteCreneaux) {
        QLabel* alerte = ligneMessage(QStringLiteral("surbooking/") + rdv.rdvId, CouleursApp::erreur, cadre);
        definirMessage(alerte, QStringLiteral("Créneau en surbooking — à confirmer par la boutique"));
        colonne->addWidget(alerte);
    }
    // Only planned or confirmed appointments can be cancelled, so for the other statuses the card
    // ends here.
    if (rdv.statut != QLatin1String("planifie") && rdv.statut != QLatin1String("confirme"))
        return cadre;
    // The deadline is judged with the time at which the card is built, read from horlogeProvider;
    // the button does not change until the next redraw.
    if (rdv.peutEncoreAnnuler(m_conteneur.lire(horlogeProvider)->maintenantDateTime())) {
        auto* annuler = new QPushButton(QStringLiteral("Annuler ce RDV"), cadre);
        annuler->setObjectName(QStringLiteral("annuler/") + rdv.rdvId);
        annuler->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: 1.5px solid %1; border-radius: 8px; "
                           "padding: 8px 16px; background: white; }")
                .arg(CouleursApp::nomCss(CouleursApp::erreur)));
        // One flag serves the whole screen: while a cancellation runs, the buttons of all cards
        // are disabled.
        annuler->setEnabled(!m_annulation);
        // The appointment is captured by value, as the lists are replaced when the screen reloads.
        connect(annuler, &QPushButton::clicked, this, [this, rdv] { lancerDetache(_annuler(rdv), this); });
        colonne->addWidget(annuler, 0, Qt::AlignLeft);
        return cadre;
    }
    QLabel* delai =
        texteEcran(QStringLiteral("Annulation possible jusqu'à ") +
                       QString::number(rdv.delaiAnnulationClientHeures.versReel(), 'f', 0) +
                       QStringLiteral(" heures avant le rendez-vous — contactez la boutique directement."),
                   QStringLiteral("delai/") + rdv.rdvId, AppTextStyles::texteLeger(), cadre);
    delai->setWordWrap(true);
    QFont italique = delai->font();
    italique.setItalic(true);
    delai->setFont(italique);
    colonne->addWidget(delai);
    return cadre;
}

// Takes its own copy of the appointment, which has to outlive the dialog, the redraws and the
// reload.
QCoro::Task<> MesRdvClientScreen::_annuler(RdvClient rdv)
{
    QPointer<MesRdvClientScreen> moi(this);
    QCoro::Task<bool> confirmation =
        demanderConfirmation(this, {.titre = QStringLiteral("Annuler ce rendez-vous ?"),
                                    .message = QStringLiteral("Cette action est irréversible."),
                                    .libelleConfirmer = QStringLiteral("Oui, annuler"),
                                    .libelleAnnuler = QStringLiteral("Non"),
                                    .destructif = true});
    const bool confirme = co_await std::move(confirmation);
    if (!confirme || !moi)
        co_return;
    // The flag alone changes nothing on screen; the redraw that follows rebuilds the buttons as
    // disabled.
    m_annulation = true;
    afficher();
    std::optional<QString> message;
    bool reussi = false;
    try {
        const Carte arguments{{QStringLiteral("boutiqueId"), rdv.boutiqueId},
                              {QStringLiteral("rdvId"), rdv.rdvId}};
        QCoro::Task<Carte> appel =
            AppelFonctionClient::appeler(QStringLiteral("annulerRdvParClient"), arguments);
        co_await std::move(appel);
        reussi = true;
    } catch (const ErreurFonctionClient& e) {
        // Both handlers set a message, with a default text when the server sent none, so message
        // holds a value whenever reussi is false.
        message = e.message().isEmpty() ? QStringLiteral("Erreur lors de l'annulation.") : e.message();
    } catch (...) {
        message = QStringLiteral("Erreur : ") + descriptionEchec(std::current_exception());
    }
    if (!moi)
        co_return;
    if (reussi) {
        afficherMessage(this, QStringLiteral("Rendez-vous annulé."), BarreMessage::Genre::Succes, 4000);
        // This reload draws its cards while m_annulation is still true, so their buttons start out
        // disabled.
        QCoro::Task<> rechargement = _charger();
        co_await std::move(rechargement);
        // The reload is one more wait during which the screen may have been closed.
        if (!moi)
            co_return;
    } else {
        afficherMessage(this, *message, BarreMessage::Genre::Erreur);
    }
    // Cleared before the last redraw, after success and failure alike, so that the cards get
    // enabled buttons again.
    m_annulation = false;
    afficher();
}
