/*
 * Shows the unavailability periods of the current shop and lets the user add or delete them.
 * construire follows the shop, the signed-in user and one permission; when one of them changes, it
 * rebuilds the body and subscribes to the shop's periods. The subscription fills m_periodes, and
 * afficherListe derives from it what the list and the empty text show. Writes go through the
 * repository in detached coroutines that leave m_periodes alone, so a change reaches the list
 * through the subscription. Those coroutines can outlive the screen, hence the QPointer they test
 * after waiting.
 */
#include "app/presentation/screens/agenda/indisponibilites_screen.h"

#include <algorithm>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/repositories/agenda/indisponibilite_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/agenda/indisponibilite_repository_provider.h"
#include "app/presentation/screens/agenda/textes_rdv.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/bouton_ajout_flottant.h"
#include "app/presentation/widgets/boutons/bouton_texte_rouge.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/selecteur_employe.h"
#include "app/presentation/widgets/dialogues/dialogue_date.h"
#include "app/presentation/widgets/dialogues/dialogue_heure.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/cloud/utilisateur_cloud.h"
#include "platform/models/modele_liste.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

namespace
{

// The day's text, then the time on 24 hours with two digits each: five past nine in the morning
// ends in "09:05".
QString texteInstant(const QDateTime& instant)
{
    return texteJourRdv(instant.date()) + QLatin1Char(' ') + instant.time().toString(QStringLiteral("HH:mm"));
}

QWidget* ligneIndisponibilite(const AppIndisponibilite& p, QWidget* parent, std::function<void()> supprimer)
{
    auto* ligne = new QWidget(parent);
    ligne->setObjectName(QStringLiteral("ligneIndisponibilite"));
    ligne->setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name keeps the white rounded background off the row's child widgets.
    ligne->setStyleSheet(
        QStringLiteral("QWidget#ligneIndisponibilite { background: white; border-radius: 12px; }"));
    auto* disposition = new QHBoxLayout(ligne);
    disposition->setContentsMargins(16, 10, 16, 10);
    auto* colonne = new QVBoxLayout;
    // A period without a motif still gets a title.
    colonne->addWidget(texteEcran(p.motif.value_or(QStringLiteral("Indisponibilité")),
                                  QStringLiteral("titreIndisponibilite"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Medium), ligne));
    colonne->addWidget(
        texteEcran(texteInstant(p.debutLocal()) + QStringLiteral(" → ") + texteInstant(p.finLocal()),
                   QStringLiteral("periodeIndisponibilite"), AppTextStyles::texteLeger(), ligne));
    disposition->addLayout(colonne, 1);
    QPushButton* corbeille = boutonTexteRouge(QStringLiteral("supprimerIndisponibilite"), QString(), ligne);
    corbeille->setIcon(iconeApp(QStringLiteral("supprimer"), QColor(CouleursApp::erreur)));
    corbeille->setToolTip(QStringLiteral("Supprimer"));
    // The row is the connection's context, so the callback goes away with the row.
    QObject::connect(corbeille, &QPushButton::clicked, ligne, std::move(supprimer));
    disposition->addWidget(corbeille, 0, Qt::AlignVCenter);
    return ligne;
}

// The date and time buttons of one end of the period, under its label.
struct BornePeriode {
    QDate date;
    QTime heure;
    QPushButton* boutonDate = nullptr;
    QPushButton* boutonHeure = nullptr;

    // Both buttons must exist before this is called: they are null until the dialogue creates
    // them. It has to be called after each change of date or heure, as nothing else refreshes the
    // button texts.
    void afficher()
    {
        boutonDate->setText(texteJourRdv(date));
        boutonHeure->setText(QLocale::system().toString(heure, QLocale::ShortFormat));
    }
};

} // namespace

// The fixed frame is built once: the bar, an empty zone for the body and the hidden add button.
// construire is registered last because it uses m_zoneCorps and m_ajouter.
IndisponibilitesScreen::IndisponibilitesScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("indisponibilitesScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Indisponibilités"), this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    m_ajouter = boutonAjoutFlottant(QStringLiteral("ajouterIndisponibilite"),
                                    QStringLiteral("Déclarer une indisponibilité"), this);
    connect(m_ajouter, &QPushButton::clicked, this, [this] { declarer(); });
    m_ajouter->hide();
    partie([this](Lecteur& l) { construire(l); });
}

IndisponibilitesScreen::~IndisponibilitesScreen()
{
    // The model belongs to the list view, and child widgets are destroyed later, in the base
    // destructor, so it can still be called here. The pointer is null when no body was built.
    if (m_modele)
        m_modele->arreterSuivi();
}

// The add button is in no layout, so it has to be placed again whenever the screen changes size.
void IndisponibilitesScreen::resizeEvent(QResizeEvent* evenement)
{
    VueObservatrice::resizeEvent(evenement);
    placerBoutonFlottant(m_ajouter, this);
}

// Runs again when a watched value changes. It has two outcomes: a loading page while something is
// missing, or the body with a live subscription.
void IndisponibilitesScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const EtatAsync<std::optional<UtilisateurCloud>> auth = l.watch(authStateProvider);
    // A sign-in state without a value is treated like a signed-out user: both lead to the loading
    // page.
    const std::optional<UtilisateurCloud> utilisateur = auth.valeur().value_or(std::nullopt);
    const std::optional<bool> gererTout =
        permissionStock(l, QStringLiteral("gerer_indisponibilites_employe"), QStringLiteral("services_rdv"));
    const std::optional<QString> uid = utilisateur ? std::optional(utilisateur->uid) : std::nullopt;
    // gererTout is tested for being known, not for being true; a user without the permission goes
    // on and sees their own periods.
    if (!boutique || !uid || !gererTout) {
        // Forgetting the shop makes the comparison below fail on the next complete pass, which
        // therefore rebuilds the body and subscribes again even if the same shop comes back.
        m_boutique.reset();
        m_suivi = Abonnement();
        m_ajouter->hide();
        remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
        return;
    }
    // Body and subscription are replaced only when the shop, the user or the permission differs
    // from the last pass; otherwise the picker and the list stay as they are. The three members
    // are set before corps is called because it reads m_gererTout.
    if (m_boutique != boutique || m_uid != uid || m_gererTout != *gererTout) {
        m_boutique = boutique;
        m_uid = uid;
        m_gererTout = *gererTout;
        remplacerCorpsEcran(m_corps, corps(*boutique), m_zoneCorps);
        QPointer<IndisponibilitesScreen> moi(this);
        // Emptied before subscribing so that the previous shop's periods are not shown while the
        // new ones are awaited.
        m_periodes.clear();
        m_suivi = conteneur()
                      .lire(indisponibiliteRepositoryProvider)
                      ->ecouterIndisponibilites(*boutique)
                      .ecouter(
                          [moi](const QList<AppIndisponibilite>& periodes) {
                              if (!moi)
                                  return;
                              // Each delivery replaces the whole list; nothing is merged.
                              moi->m_periodes = periodes;
                              moi->afficherListe();
                          },
                          [moi](std::exception_ptr) {
                              if (!moi)
                                  return;
                              moi->m_periodes.clear();
                              moi->afficherListe();
                          });
    }
    m_ajouter->show();
    // The body may have been created after the button and would then cover it, so the button is
    // raised again.
    m_ajouter->raise();
    placerBoutonFlottant(m_ajouter, this);
    afficherListe();
}

// Builds the picker, the error line, the empty text and the list, and points the QPointer members
// at them. They start without content: afficherListe must run afterwards to fill them and choose
// between the list and the empty text.
QWidget* IndisponibilitesScreen::corps(const QString& boutiqueId)
{
    Q_UNUSED(boutiqueId);
    auto* corps = new QWidget(this);
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(16, 16, 16, 16);
    colonne->setSpacing(12);
    // Without the permission the list is limited to the user's own periods, so a picker would have
    // no effect. It starts from m_filtre, which keeps the chosen collaborator when the body is
    // rebuilt.
    if (m_gererTout)
        colonne->addWidget(new SelecteurEmploye(
            conteneur(), m_filtre,
            [this](const std::optional<QString>& uid) {
                m_filtre = uid;
                afficherListe();
            },
            corps));
    m_texteErreur = texteEcran(QString(), QStringLiteral("erreurIndisponibilites"),
                               AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)), corps);
    colonne->addWidget(m_texteErreur);
    m_aucune = texteCentreEcran(QStringLiteral("Aucune indisponibilité déclarée."),
                                QStringLiteral("aucuneIndisponibilite"), corps);
    colonne->addWidget(m_aucune, 1);
    // The first function gives the model the id that identifies a row, the second its data by
    // role.
    m_modele =
        new ModeleListe<AppIndisponibilite>([](const AppIndisponibilite& p) { return p.id; },
                                            [](const AppIndisponibilite& p, int role) {
                                                return role == Qt::DisplayRole ? QVariant(p.id) : QVariant();
                                            });
    auto* vue = new VueListeCartes(corps, [this](const QModelIndex& index, QWidget* parent) {
        const AppIndisponibilite periode = m_modele->ligne(index.row());
        // The callback keeps a copy of the id rather than the index, because rows can move or
        // disappear before the bin is clicked.
        return ligneIndisponibilite(periode, parent, [this, id = periode.id] { supprimer(id); });
    });
    vue->setObjectName(QStringLiteral("listeIndisponibilites"));
    // The view owns the model, so both go together when the body is deleted and the QPointer
    // m_modele then becomes null.
    m_modele->setParent(vue);
    vue->setModel(m_modele);
    m_liste = vue;
    colonne->addWidget(vue, 1);
    return corps;
}

// Recomputes the visible state from the members, so it can be called after any change to them. It
// reads m_periodes without altering it, which lets a filter be widened again without asking the
// repository.
void IndisponibilitesScreen::afficherListe()
{
    // There is no model before the first body is built, and the subscription or a finished write
    // may call this when the body has gone.
    if (!m_modele)
        return;
    QList<AppIndisponibilite> visibles;
    // With periods of A and B, a manager sees both without a filter and B's alone with the filter
    // on B. A user A without the permission sees A's, whatever m_filtre holds.
    for (const AppIndisponibilite& p : m_periodes)
        if (m_gererTout ? (!m_filtre || p.employeId == *m_filtre) : p.employeId == m_uid)
            visibles.append(p);
    // The comparison is reversed to put the latest start first: starts at 8, 14 and 9 o'clock come
    // out as 14, 9, 8. Periods with the same start keep the order in which they were received.
    std::stable_sort(
        visibles.begin(), visibles.end(),
        [](const AppIndisponibilite& a, const AppIndisponibilite& b) { return b.debut < a.debut; });
    m_modele->remplacer(visibles);
    m_aucune->setVisible(visibles.isEmpty());
    m_liste->setVisible(!visibles.isEmpty());
    m_texteErreur->setText(m_erreur.value_or(QString()));
    m_texteErreur->setVisible(m_erreur.has_value());
    m_ajouter->setEnabled(!m_occupe);
}

// Opens the dialogue and returns at once; the answer is handled later in the callback of the
// "Déclarer" button. What the user enters is therefore held in shared pointers, which the
// callbacks copy, and not in plain local variables.
void IndisponibilitesScreen::declarer()
{
    if (!m_boutique || !m_uid || m_occupe)
        return;
    auto* dialogue = new QDialog(this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setObjectName(QStringLiteral("dialogueIndisponibilite"));
    dialogue->setWindowTitle(QStringLiteral("Déclarer une indisponibilité"));
    auto* colonne = new QVBoxLayout(dialogue);
    ajouterTitreDialogue(dialogue, colonne);
    // A manager starts with nobody chosen and has to pick someone; other users can declare for
    // themselves alone.
    auto employe = std::make_shared<std::optional<QString>>(m_gererTout ? std::nullopt : m_uid);
    if (m_gererTout)
        colonne->addWidget(new SelecteurEmploye(
            conteneur(), std::nullopt, [employe](const std::optional<QString>& uid) { *employe = uid; },
            dialogue));
    const QDateTime maintenant = conteneur().lire(horlogeProvider)->maintenantDateTime();
    // Seconds are dropped so that the stored time equals the one displayed: 14:37:52 becomes
    // 14:37:00. Both ends start at this same minute, so the end has to be moved, or the start
    // moved back, before the period is accepted.
    const QTime minute(maintenant.time().hour(), maintenant.time().minute());
    auto debut = std::make_shared<BornePeriode>(BornePeriode{maintenant.date(), minute});
    auto fin = std::make_shared<BornePeriode>(BornePeriode{maintenant.date(), minute});
    Conteneur* c = &conteneur();
    // Capturing by reference works here because both calls take place before declarer returns. The
    // slots connected inside run later, so they capture by value.
    const auto ajouterBorne = [&](const QString& libelle, const QString& nom,
                                  std::shared_ptr<BornePeriode> borne) {
        colonne->addWidget(
            texteEcran(libelle, QStringLiteral("libelle") + nom, AppTextStyles::texteCourant(), dialogue));
        auto* ligne = new QHBoxLayout;
        borne->boutonDate = new QPushButton(dialogue);
        borne->boutonDate->setObjectName(QStringLiteral("date") + nom);
        borne->boutonHeure = new QPushButton(dialogue);
        borne->boutonHeure->setObjectName(QStringLiteral("heure") + nom);
        borne->afficher();
        QObject::connect(borne->boutonDate, &QPushButton::clicked, dialogue, [dialogue, borne, c] {
            // Today is read at each click, so the limits of 30 days back and 365 ahead follow the
            // clock even if the dialogue stays open past midnight.
            const QDate jour = c->lire(horlogeProvider)->maintenantDateTime().date();
            auto* choix = new DialogueDate(borne->date, jour.addDays(-30), jour.addDays(365), dialogue);
            choix->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(choix, &QDialog::accepted, dialogue, [choix, borne] {
                borne->date = choix->date();
                borne->afficher();
            });
            choix->open();
        });
        QObject::connect(borne->boutonHeure, &QPushButton::clicked, dialogue, [dialogue, borne] {
            // Changing the time leaves the date as it is: the two are joined only on validation.
            choisirHeure(dialogue, borne->heure, [borne](const QTime& heure) {
                borne->heure = heure;
                borne->afficher();
            });
        });
        ligne->addWidget(borne->boutonDate, 1);
        ligne->addWidget(borne->boutonHeure, 1);
        colonne->addLayout(ligne);
    };
    ajouterBorne(QStringLiteral("Début"), QStringLiteral("Debut"), debut);
    ajouterBorne(QStringLiteral("Fin"), QStringLiteral("Fin"), fin);
    auto* motif = new AppTextField(QStringLiteral("Motif"), dialogue);
    motif->setObjectName(QStringLiteral("champMotif"));
    motif->definirIndication(QStringLiteral("Optionnel — Ex : Congé"));
    colonne->addWidget(motif);
    QLabel* message = libelleErreur(QStringLiteral("messageDialogue"), dialogue);
    colonne->addWidget(message);
    ajouterBoutonsDialogue(dialogue, colonne, QStringLiteral("Déclarer"), [=, this] {
        // A failed check shows its message and returns before accept, so the dialogue stays open
        // with what was entered.
        if (!*employe) {
            message->setText(QStringLiteral("Sélectionnez un collaborateur."));
            message->show();
            return;
        }
        const QDateTime debutLocal(debut->date, debut->heure);
        const QDateTime finLocal(fin->date, fin->heure);
        // Equal ends are refused too: 14:30 to 14:30 fails, 14:30 to 14:31 passes. Date and time
        // are compared together, so 22:00 to 06:00 on the next day is valid.
        if (!(finLocal > debutLocal)) {
            message->setText(QStringLiteral("La fin doit être après le début."));
            message->show();
            return;
        }
        const QString texte = motif->texte().trimmed();
        // A motif made of spaces counts as none, which lets the row fall back on its default
        // title.
        const std::optional<QString> raison = texte.isEmpty() ? std::nullopt : std::optional(texte);
        // WA_DeleteOnClose defers the deletion to the event loop, so the captured values can still
        // be used after this call.
        dialogue->accept();
        // The shop is checked again because construire may have cleared it while the dialogue was
        // open.
        if (!m_boutique || !m_uid)
            return;
        // Set before the write starts: the coroutine clears the flag when it ends, which may be
        // before lancerDetache returns. Until then the add button is disabled and declarer refuses
        // to open.
        m_occupe = true;
        afficherListe();
        // The first star goes through the shared pointer, the second reads the collaborator, whose
        // presence was checked above.
        lancerDetache(ecrire(*m_uid, *m_boutique, Horodatage::depuisQDateTime(debutLocal),
                             Horodatage::depuisQDateTime(finLocal), **employe, raison),
                      this);
    });
    dialogue->open();
}

// The parameters are taken by value because the coroutine goes on after its caller's variables are
// gone. A failure becomes text for the error line instead of leaving the coroutine, so m_occupe is
// cleared on success and failure alike.
QCoro::Task<> IndisponibilitesScreen::ecrire(QString uid,
                                             QString boutiqueId,
                                             Horodatage debut,
                                             Horodatage fin,
                                             QString employe,
                                             std::optional<QString> motif)
{
    QPointer<IndisponibilitesScreen> moi(this);
    std::optional<QString> erreur;
    try {
        QCoro::Task<QString> creation =
            conteneur()
                .lire(indisponibiliteRepositoryProvider)
                ->creerIndisponibilite(uid, boutiqueId, debut, fin, employe, motif);
        co_await std::move(creation);
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    // The screen may have been destroyed during the wait; from here on members are used, so this
    // test must come first.
    if (!moi)
        co_return;
    m_occupe = false;
    if (erreur)
        m_erreur = erreur;
    afficherListe();
}

// Asks for confirmation, then deletes. The row disappears when the subscription delivers the new
// list, not here.
void IndisponibilitesScreen::supprimer(const QString& id)
{
    if (!m_boutique)
        return;
    QPointer<IndisponibilitesScreen> moi(this);
    // The lambda captures nothing and gets its values as parameters: they are copied into the
    // coroutine, whereas captures would vanish with the lambda object when supprimer returns.
    auto tache = [](QPointer<IndisponibilitesScreen> moi, QString boutiqueId, QString id) -> QCoro::Task<> {
        OptionsConfirmation options{QStringLiteral("Supprimer"),
                                    QStringLiteral("Supprimer cette indisponibilité ?"),
                                    QStringLiteral("Supprimer"), QStringLiteral("Non"), true};
        QCoro::Task<bool> confirmation = demanderConfirmation(moi, options);
        const bool confirme = co_await std::move(confirmation);
        // Both a refusal and a screen destroyed while the question was open end here, before moi
        // is used again.
        if (!moi || !confirme)
            co_return;
        QCoro::Task<> suppression = moi->conteneur()
                                        .lire(indisponibiliteRepositoryProvider)
                                        ->supprimerIndisponibilite(boutiqueId, id);
        co_await std::move(suppression);
    };
    lancerDetache(tache(moi, *m_boutique, id), this);
}
