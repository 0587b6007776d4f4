/*
 * Lets an administrator search client records and accounts by one term, then link a record to an
 * account or unlink it. A search fills m_fiches and m_comptes from one remote reply, and
 * afficherResultats() rebuilds the list from them. Each record's button starts _lierManuellement()
 * or _delier(), which ask the user first and then hand the remote call to modifier(); when that
 * succeeds the search runs again, so the list shows the state the server returns. The work runs in
 * detached coroutines that can outlive the screen, so they check a QPointer after waiting before
 * they touch a member. m_occupe marks a remote call in progress and blocks the controls.
 */
#include "app/presentation/screens/clients/admin_liaison_clients_screen.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/services/appel_fonction_client.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"

namespace
{
// A value that is not text, such as a null, reads as an empty string. The list relies on this: an
// empty compte_uid is how it recognises a record without an account.
QString texteDe(const Carte& carte, const QString& cle)
{
    const Valeur v = carte.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

QLabel* libelle(const QString& texte, const QString& nom, const StyleTexte& style, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setObjectName(nom);
    l->setWordWrap(true);
    appliquerStyleTexte(l, style);
    return l;
}

QList<Carte> cartes(const Valeur& liste)
{
    QList<Carte> resultat;
    for (const Valeur& v : liste.liste())
        resultat.append(v.carte());
    return resultat;
}

// An exception_ptr does not reveal its type, so the exception is thrown again to sort it: an
// ErreurFonctionClient gives its own message, anything else goes through descriptionEchec(). It
// uses no member of the screen, so it can be called before the check that the screen still exists.
QString texteEchec(std::exception_ptr echec)
{
    try {
        std::rethrow_exception(echec);
    } catch (const ErreurFonctionClient& e) {
        return e.message();
    } catch (...) {
        return descriptionEchec(std::current_exception());
    }
}
} // namespace

AdminLiaisonClientsScreen::AdminLiaisonClientsScreen(Conteneur& conteneur, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(conteneur)
{
    setObjectName(QStringLiteral("adminLiaisonClientsScreen"));
    AppTheme::fondEcran(*this);
    const ColonneDefilante c = ecranAvecBarre(this, QStringLiteral("Liaison comptes clients"));
    auto* ligne = new QHBoxLayout;
    m_recherche = new AppTextField(QStringLiteral("Rechercher"), c.contenu);
    m_recherche->setObjectName(QStringLiteral("champRecherche"));
    m_recherche->definirIndication(QStringLiteral("Nom ou téléphone..."));
    ligne->addWidget(m_recherche, 1);
    m_boutonRechercher = new QToolButton(c.contenu);
    m_boutonRechercher->setObjectName(QStringLiteral("boutonRechercher"));
    m_boutonRechercher->setIcon(iconeApp(QStringLiteral("recherche"), QColor(CouleursApp::primaire)));
    m_boutonRechercher->setIconSize(QSize(24, 24));
    m_boutonRechercher->setAccessibleName(QStringLiteral("Rechercher"));
    m_boutonRechercher->setToolTip(QStringLiteral("Rechercher"));
    m_boutonRechercher->setAutoRaise(true);
    // The button and the Return key in the field start the same coroutine; the screen is passed
    // along as the context of the detached task.
    connect(m_boutonRechercher, &QToolButton::clicked, this, [this] { lancerDetache(_rechercher(), this); });
    ligne->addWidget(m_boutonRechercher, 0, Qt::AlignBottom);
    connect(m_recherche->saisie(), &QLineEdit::returnPressed, this,
            [this] { lancerDetache(_rechercher(), this); });
    c.colonne->addLayout(ligne);
    m_progression = new QProgressBar(c.contenu);
    m_progression->setObjectName(QStringLiteral("progression"));
    // Equal bounds of 0 put a QProgressBar in its busy state, moving without a percentage, as the
    // length of a remote call is unknown.
    m_progression->setRange(0, 0);
    m_progression->setTextVisible(false);
    m_progression->setFixedHeight(3);
    m_progression->hide();
    c.colonne->addWidget(m_progression);
    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, c.contenu);
    c.colonne->addWidget(m_erreur);
    // Stays in place for the life of the screen and receives the list widget, which is replaced at
    // each rebuild; the stretch added after it keeps the results at the top.
    m_resultats = new QVBoxLayout;
    c.colonne->addLayout(m_resultats);
    c.colonne->addStretch(1);
    afficherResultats();
}

// Switches the screen between waiting and ready. The buttons of the list are not kept as members,
// so they are looked up under m_liste, which may not exist yet. A list built while a call is
// running gets the same state from m_occupe when its buttons are created.
void AdminLiaisonClientsScreen::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    m_progression->setVisible(occupe);
    m_recherche->setEnabled(!occupe);
    m_boutonRechercher->setEnabled(!occupe);
    if (m_liste)
        for (QPushButton* action : m_liste->findChildren<QPushButton*>())
            action->setEnabled(!occupe);
}

// Replaces the whole list with a new one built from m_comptes and m_fiches, so both must be up to
// date before the call. The accounts section appears only when there are accounts, whereas the
// records section is always there, with a line of its own when it is empty.
void AdminLiaisonClientsScreen::afficherResultats()
{
    // A rebuild can follow from a click on a button inside this very list, so its deletion is left
    // to the event loop instead of being done on the spot.
    if (m_liste)
        m_liste->deleteLater();
    auto* liste = new QWidget(this);
    auto* colonne = new QVBoxLayout(liste);
    colonne->setContentsMargins(0, 0, 0, 0);
    const StyleTexte titre = AppTextStyles::texteCourant().avecGraisse(QFont::Bold);
    if (!m_comptes.isEmpty()) {
        colonne->addWidget(
            libelle(QStringLiteral("Comptes trouvés"), QStringLiteral("titreComptes"), titre, liste));
        for (const Carte& compte : m_comptes) {
            auto* ligne = new QWidget(liste);
            ligne->setObjectName(QStringLiteral("ligneCompte"));
            auto* textes = new QVBoxLayout(ligne);
            textes->setContentsMargins(0, 0, 0, 0);
            textes->setSpacing(0);
            textes->addWidget(libelle(texteDe(compte, QStringLiteral("compte_uid")),
                                      QStringLiteral("uidCompte"),
                                      AppTextStyles::texteCourant().avecGraisse(QFont::Medium), ligne));
            // The count is read as a real number, but QString::number() writes a whole one without
            // decimals: 3.0 gives "3 fiche(s) liée(s)".
            textes->addWidget(
                libelle(texteDe(compte, QStringLiteral("telephone")) + QStringLiteral(" — ") +
                            QString::number(compte.valeur(QStringLiteral("nb_fiches_liees")).versReel()) +
                            QStringLiteral(" fiche(s) liée(s)"),
                        QStringLiteral("detailCompte"), AppTextStyles::texteLeger(), ligne));
            colonne->addWidget(ligne);
        }
    }
    colonne->addWidget(
        libelle(QStringLiteral("Fiches trouvées"), QStringLiteral("titreFiches"), titre, liste));
    if (m_fiches.isEmpty())
        colonne->addWidget(libelle(QStringLiteral("Aucune fiche trouvée."), QStringLiteral("aucuneFiche"),
                                   AppTextStyles::texteLeger(), liste));
    for (const Carte& fiche : m_fiches) {
        auto* ligne = new QWidget(liste);
        ligne->setObjectName(QStringLiteral("ligneFiche"));
        // The client_id is not among the visible texts; it is carried here as the accessible name
        // of the row.
        ligne->setAccessibleName(texteDe(fiche, QStringLiteral("client_id")));
        auto* disposition = new QHBoxLayout(ligne);
        auto* textes = new QVBoxLayout;
        textes->addWidget(libelle(texteDe(fiche, QStringLiteral("nom")), QStringLiteral("nomFiche"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Medium), ligne));
        const QString telephone = texteDe(fiche, QStringLiteral("telephone"));
        // A missing phone is shown as a dash, so the row keeps its shape: with boutique_id "B1" it
        // reads "— — boutique B1".
        textes->addWidget(libelle((telephone.isEmpty() ? QStringLiteral("—") : telephone) +
                                      QStringLiteral(" — boutique ") +
                                      texteDe(fiche, QStringLiteral("boutique_id")),
                                  QStringLiteral("telephoneFiche"), AppTextStyles::texteLeger(), ligne));
        // This one value decides the state text, the button's label and object name, and which
        // action the click starts, so they cannot disagree within a row.
        const QString compte = texteDe(fiche, QStringLiteral("compte_uid"));
        textes->addWidget(
            libelle(compte.isEmpty() ? QStringLiteral("Non lié") : QStringLiteral("Lié à ") + compte,
                    QStringLiteral("etatFiche"), AppTextStyles::texteLeger(), ligne));
        disposition->addLayout(textes, 1);
        auto* action =
            new QPushButton(compte.isEmpty() ? QStringLiteral("Lier") : QStringLiteral("Délier"), ligne);
        action->setObjectName(compte.isEmpty() ? QStringLiteral("boutonLier")
                                               : QStringLiteral("boutonDelier"));
        action->setEnabled(!m_occupe);
        // The record and its link state are captured by value: a later search replaces m_fiches,
        // and a reference into it would dangle. The click therefore acts on the record as it was
        // displayed.
        connect(action, &QPushButton::clicked, this, [this, fiche, lie = !compte.isEmpty()] {
            if (m_occupe)
                return;
            lancerDetache(lie ? _delier(fiche) : _lierManuellement(fiche), this);
        });
        disposition->addWidget(action);
        colonne->addWidget(ligne);
    }
    m_resultats->addWidget(liste);
    m_liste = liste;
}

// Runs the search for the text in the field. A term that is too short or a call that fails leaves
// the previous records, accounts and list in place; only a reply replaces them.
QCoro::Task<> AdminLiaisonClientsScreen::_rechercher()
{
    // Outer spaces do not count towards the minimum: " a " is trimmed to one character and
    // refused, "ab" is sent.
    const QString terme = m_recherche->texte().trimmed();
    if (terme.size() < 2) {
        definirMessage(m_erreur, QStringLiteral("Saisissez au moins 2 caractères."));
        co_return;
    }
    // The screen can be destroyed while the call is pending. This pointer then becomes null, and
    // it is a local of the coroutine, so it can still be read when the members no longer can.
    QPointer<AdminLiaisonClientsScreen> moi(this);
    definirOccupe(true);
    definirMessage(m_erreur, std::nullopt);
    // The failure is only noted as text inside the catch and shown later, because showing it needs
    // m_erreur, which may be gone by then.
    std::optional<QString> erreur;
    Carte reponse;
    try {
        QCoro::Task<Carte> appel = AppelFonctionClient::appeler(
            QStringLiteral("rechercherFichesEtComptes"), Carte{{QStringLiteral("terme"), Valeur(terme)}});
        reponse = co_await std::move(appel);
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteEchec(std::current_exception());
    }
    if (!moi)
        co_return;
    // Released before the outcome is examined, so a failure also gives the controls back.
    definirOccupe(false);
    if (erreur) {
        definirMessage(m_erreur, erreur);
        co_return;
    }
    m_fiches = cartes(reponse.valeur(QStringLiteral("fiches")));
    m_comptes = cartes(reponse.valeur(QStringLiteral("comptes")));
    afficherResultats();
}

// Links the record to an account picked among those of the last search, so it stops with a message
// when that search found none. The record is taken by value: the coroutine keeps its own copy
// across the waits, even if the button that started it has been deleted with its list.
QCoro::Task<> AdminLiaisonClientsScreen::_lierManuellement(Carte fiche)
{
    if (m_comptes.isEmpty()) {
        definirMessage(m_erreur,
                       QStringLiteral("Aucun compte trouvé dans les résultats de recherche pour lier cette "
                                      "fiche. Recherchez par le téléphone du compte cible."));
        co_return;
    }
    QPointer<AdminLiaisonClientsScreen> moi(this);
    // The dialog is a child of the screen and goes with it, hence a QPointer here as well.
    QPointer<QDialog> dialogue = new QDialog(this);
    dialogue->setObjectName(QStringLiteral("dialogueLiaison"));
    dialogue->setWindowTitle(QStringLiteral("Lier \"") + texteDe(fiche, QStringLiteral("nom")) +
                             QStringLiteral("\" manuellement"));
    auto* disposition = new QVBoxLayout(dialogue);
    ajouterTitreDialogue(dialogue, disposition);
    QLabel* avertissement =
        libelle(QStringLiteral(
                    "Liaison FORCÉE, sans vérification de correspondance de téléphone — cas exceptionnel."),
                QStringLiteral("avertissementLiaison"), AppTextStyles::texteCourant(), dialogue);
    avertissement->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(CouleursApp::erreur)));
    disposition->addWidget(avertissement);
    auto* choix = new QComboBox(dialogue);
    choix->setObjectName(QStringLiteral("choixCompte"));
    // The entry shows "uid (phone)" for reading, and the uid alone is attached as its data, so the
    // label can change without affecting what is sent. The first account added becomes the current
    // one, so confirming at once links to that account.
    for (const Carte& compte : m_comptes)
        choix->addItem(texteDe(compte, QStringLiteral("compte_uid")) + QStringLiteral(" (") +
                           texteDe(compte, QStringLiteral("telephone")) + QLatin1Char(')'),
                       texteDe(compte, QStringLiteral("compte_uid")));
    disposition->addWidget(choix);
    ajouterBoutonsDialogue(dialogue, disposition, QStringLiteral("Lier"), [dialogue] { dialogue->accept(); });
    const int resultat = co_await ouvrirEtAttendre(dialogue.data());
    // Both pointers are checked before anything else: choix is a child of the dialog, and it is a
    // plain pointer that would dangle if the dialog had been destroyed.
    if (!moi || !dialogue)
        co_return;
    const QString compteUid = choix->currentData().toString();
    // Placed before the test of the result so that a cancelled dialog is deleted too; otherwise it
    // would stay a hidden child of the screen. The chosen uid has already been copied.
    dialogue->deleteLater();
    if (resultat != QDialog::Accepted)
        co_return;
    QCoro::Task<> changement =
        modifier(QStringLiteral("lierFicheManuellement"),
                 Carte{{QStringLiteral("boutiqueId"), fiche.valeur(QStringLiteral("boutique_id"))},
                       {QStringLiteral("clientId"), fiche.valeur(QStringLiteral("client_id"))},
                       {QStringLiteral("compteUid"), Valeur(compteUid)}},
                 QStringLiteral("Fiche liée."));
    co_await std::move(changement);
}

// Asks for confirmation, then unlinks. The request names the record by boutique_id and client_id
// only; the account it was linked to is not sent.
QCoro::Task<> AdminLiaisonClientsScreen::_delier(Carte fiche)
{
    QPointer<AdminLiaisonClientsScreen> moi(this);
    OptionsConfirmation options{.titre = QStringLiteral("Délier ce compte ?"),
                                .message = QStringLiteral("La fiche \"") +
                                           texteDe(fiche, QStringLiteral("nom")) +
                                           QStringLiteral("\" sera déliée de son compte client."),
                                .libelleConfirmer = QStringLiteral("Délier"),
                                .libelleAnnuler = QStringLiteral("Annuler"),
                                .destructif = true};
    QCoro::Task<bool> question = demanderConfirmation(this, std::move(options));
    const bool confirme = co_await std::move(question);
    // Refusing and losing the screen end the same way: nothing is sent and no message appears.
    if (!confirme || !moi)
        co_return;
    QCoro::Task<> changement =
        modifier(QStringLiteral("delierFicheManuellement"),
                 Carte{{QStringLiteral("boutiqueId"), fiche.valeur(QStringLiteral("boutique_id"))},
                       {QStringLiteral("clientId"), fiche.valeur(QStringLiteral("client_id"))}},
                 QStringLiteral("Fiche déliée."));
    co_await std::move(changement);
}

// Common path of linking and unlinking: calls the named remote function, then reports the outcome.
// The reply's content is not used, since the search that follows brings the new state. On failure
// the error is shown and the list stays as it was.
QCoro::Task<> AdminLiaisonClientsScreen::modifier(QString fonction, Carte arguments, QString message)
{
    QPointer<AdminLiaisonClientsScreen> moi(this);
    definirOccupe(true);
    std::optional<QString> erreur;
    try {
        QCoro::Task<Carte> appel = AppelFonctionClient::appeler(fonction, arguments);
        co_await std::move(appel);
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteEchec(std::current_exception());
    }
    if (!moi)
        co_return;
    // Must come before the new search, which sets and clears the busy state on its own.
    definirOccupe(false);
    if (erreur) {
        definirMessage(m_erreur, erreur);
        co_return;
    }
    afficherMessage(this, message, BarreMessage::Genre::Succes, 4000);
    // Searches with the text now in the field, which may differ from the term that produced the
    // list. If it has become shorter than 2 characters, the search stops at its own message and
    // the old list remains.
    QCoro::Task<> recherche = _rechercher();
    co_await std::move(recherche);
}
