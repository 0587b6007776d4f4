/*
 * Builds the modal dialogs that open and close a cash session and returns their answers as
 * coroutine results. squelette() lays out the common frame; each function then fills the middle,
 * wires the confirm button and suspends until the dialog ends. Where an amount is read, the click
 * handler writes the answer into a shared object that the coroutine reads after the wait. A
 * QPointer watches each dialog, because its parent may destroy it meanwhile; if it still exists,
 * the function deletes it with deleteLater().
 */
#include "app/presentation/widgets/caisse/dialogues_session_caisse.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/data/models/caisse/app_session_caisse.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/domain/finance/montant_caisse.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/selection_au_focus.h"
#include "platform/ui/dialogues.h"

namespace
{

const QString montantInvalide = QStringLiteral("Saisissez un montant valide.");
const QString grisFonce = QStringLiteral("#374151");

// Non-owning pointers: the dialog owns the layouts and buttons through Qt parenthood. annuler is
// null when squelette() received an empty cancel label.
struct Squelette {
    QDialog* dialogue;
    QVBoxLayout* contenu;
    QPushButton* annuler;
    QPushButton* valider;
};

// Cancel is wired here to reject, but the confirm button is left unconnected: each caller decides
// when to accept, for instance after checking an amount. An empty libelleAnnuler gives a dialog
// with the confirm button alone.
Squelette squelette(QWidget* parent,
                    const QString& nom,
                    const QString& titre,
                    const QString& libelleAnnuler,
                    const QString& libelleValider)
{
    auto* dialogue = new QDialog(parent);
    dialogue->setObjectName(nom);
    dialogue->setWindowTitle(titre);
    // Closing must not destroy the dialog: the callers may still read its fields afterwards and
    // they delete it themselves.
    dialogue->setAttribute(Qt::WA_DeleteOnClose, false);
    dialogue->setMinimumWidth(420);
    auto* colonne = new QVBoxLayout(dialogue);
    auto* entete = new QLabel(titre, dialogue);
    entete->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    colonne->addWidget(entete);
    auto* contenu = new QVBoxLayout;
    contenu->setSpacing(10);
    colonne->addLayout(contenu);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    QPushButton* annuler = nullptr;
    if (!libelleAnnuler.isEmpty()) {
        annuler = new QPushButton(libelleAnnuler, dialogue);
        annuler->setObjectName(QStringLiteral("boutonAnnuler"));
        QObject::connect(annuler, &QPushButton::clicked, dialogue, &QDialog::reject);
        boutons->addWidget(annuler);
    }
    auto* valider = new QPushButton(libelleValider, dialogue);
    valider->setObjectName(QStringLiteral("boutonValider"));
    valider->setDefault(true);
    boutons->addWidget(valider);
    colonne->addLayout(boutons);
    return {dialogue, contenu, annuler, valider};
}

QLabel* texte(const QString& nom, const QString& contenu, QWidget* parent)
{
    auto* l = new QLabel(contenu, parent);
    l->setObjectName(nom);
    l->setWordWrap(true);
    return l;
}

// Focused when the dialog opens, its text selected so that typing replaces it; Enter presses the
// dialog's default button with what was typed.
AppTextField* champMontant(const QString& libelle, QWidget* parent)
{
    auto* champ = new AppTextField(libelle, parent);
    champ->setObjectName(QStringLiteral("champMontant"));
    champ->definirIndication(QStringLiteral("Ex : 10000"));
    selectionnerAuFocus(champ->saisie());
    champ->saisie()->setFocus();
    return champ;
}

// The widget's place is kept while it is hidden, so the dialog does not change size when it shows.
void garderPlace(QWidget* w)
{
    // sizePolicy() returns a copy, so the change has no effect until it is set back on the widget.
    QSizePolicy politique = w->sizePolicy();
    politique.setRetainSizeWhenHidden(true);
    w->setSizePolicy(politique);
}

// The trimmed field read as a number; none when empty. False when not empty and not a number.
bool lireMontant(const AppTextField* champ, std::optional<Nombre>& montant)
{
    const QString saisi = champ->texte().trimmed();
    // Written in each case, so the value of an earlier attempt does not survive an invalid one. An
    // empty field is accepted and gives no amount, which is not the same as 0.
    montant = saisi.isEmpty() ? std::nullopt : lireNombreSaisi(saisi);
    return saisi.isEmpty() || montant.has_value();
}

// Only a surplus gets an explicit plus here; zero and shortfalls are left as texteMontantEntier
// writes them.
QString texteEcart(Nombre ecart)
{
    return QStringLiteral("Écart : ") + (ecart > Nombre(0) ? QStringLiteral("+") : QString()) +
           texteMontantEntier(ecart);
}

} // namespace

// Surplus and shortfall are treated alike: with a threshold of 500, 501 and -501 need a comment
// while 500 and -500 do not. A threshold of 0 or less turns the rule off.
bool commentaireEcartRequis(Nombre ecart, Nombre seuil)
{
    return seuil > Nombre(0) && (ecart > seuil || ecart < -seuil);
}

// With modeFond the dialog asks for an amount, prefilled with fondInitial; otherwise it only asks
// for confirmation. Leaving the amount empty and confirming returns an answer whose fond is empty,
// whereas cancelling returns no answer at all.
QCoro::Task<std::optional<ReponseOuverture>>
demanderOuvertureSession(QWidget* parent, bool modeFond, QString fondInitial)
{
    const Squelette s = squelette(parent, QStringLiteral("dialogueOuvertureSession"),
                                  QStringLiteral("Ouvrir une session de caisse"), QStringLiteral("Annuler"),
                                  QStringLiteral("Ouvrir"));
    QPointer<QDialog> dialogue(s.dialogue);
    AppTextField* champ = nullptr;
    if (modeFond) {
        champ = champMontant(QStringLiteral("Fond d'ouverture"), s.dialogue);
        champ->definirTexte(fondInitial);
        // champMontant() asked for the focus while the field was still empty, so the prefilled
        // amount is selected explicitly for typing to replace it.
        champ->saisie()->selectAll();
        s.contenu->addWidget(champ);
    } else {
        s.contenu->addWidget(texte(QStringLiteral("texteOuverture"),
                                   QStringLiteral("Une nouvelle session sera ouverte à votre nom."),
                                   s.dialogue));
    }
    // Shared by the click handler and the coroutine, so the answer stays readable after the wait
    // even if the dialog and its connections are gone.
    auto reponse = std::make_shared<ReponseOuverture>();
    // champ is null outside modeFond, and the dialog is then accepted without a check. An invalid
    // amount returns before accept(), which keeps the dialog open.
    QObject::connect(s.valider, &QPushButton::clicked, s.dialogue, [d = s.dialogue, champ, reponse] {
        if (champ && !lireMontant(champ, reponse->fond)) {
            champ->definirErreur(montantInvalide);
            return;
        }
        d->accept();
    });
    const int resultat = co_await ouvrirEtAttendre(s.dialogue);
    // Tested through the QPointer, since s.dialogue would dangle if the parent had been destroyed
    // during the wait.
    if (dialogue)
        dialogue->deleteLater();
    if (resultat != QDialog::Accepted)
        co_return std::nullopt;
    co_return *reponse;
}

// In modeFond the user enters the counted amount and, when attendu is given, sees the discrepancy
// as he types. An empty comment does not block the dialog: if the repository then refuses the
// close, SessionCaisseWidget::cloturer asks again through demanderCommentaireEcart().
QCoro::Task<std::optional<ReponseCloture>>
demanderClotureSession(QWidget* parent, bool modeFond, std::optional<Nombre> attendu, Nombre seuil)
{
    const Squelette s =
        squelette(parent, QStringLiteral("dialogueClotureSession"), QStringLiteral("Clôturer la session"),
                  QStringLiteral("Annuler"), QStringLiteral("Clôturer"));
    QPointer<QDialog> dialogue(s.dialogue);
    AppTextField* champ = nullptr;
    AppTextField* commentaire = nullptr;
    if (!modeFond) {
        s.contenu->addWidget(
            texte(QStringLiteral("texteCloture"), QStringLiteral("La session sera clôturée."), s.dialogue));
    } else {
        s.contenu->addWidget(
            texte(QStringLiteral("texteCloture"),
                  QStringLiteral("Comptez le contenu de la caisse et saisissez le montant total. "
                                 "Le montant attendu est le montant encaissé TTC : la TVA encaissée "
                                 "fait partie de l'argent en caisse."),
                  s.dialogue));
        if (attendu) {
            QLabel* ligne =
                texte(QStringLiteral("montantAttendu"),
                      QStringLiteral("Montant attendu : ") + texteMontantEntier(*attendu), s.dialogue);
            ligne->setStyleSheet(QStringLiteral("font-weight: 700;"));
            s.contenu->addWidget(ligne);
        }
        champ = champMontant(QStringLiteral("Montant compté"), s.dialogue);
        s.contenu->addWidget(champ);
        QLabel* ecart = texte(QStringLiteral("ecartDirect"), QString(), s.dialogue);
        ecart->hide();
        s.contenu->addWidget(ecart);
        commentaire = new AppTextField(QStringLiteral("Commentaire (obligatoire)"), s.dialogue);
        commentaire->setObjectName(QStringLiteral("champCommentaire"));
        commentaire->definirIndication(QStringLiteral("Expliquez l'écart"));
        commentaire->hide();
        s.contenu->addWidget(commentaire);
        // Space is reserved only when these two can appear. Without attendu they stay hidden
        // throughout, and reserving it would leave a permanent gap.
        if (attendu) {
            garderPlace(ecart);
            garderPlace(commentaire);
        }
        // Runs at each change of the amount and captures by value, since it outlives this block.
        // With 10000 expected and a threshold of 500, typing 9400 gives -600, shown in the error
        // colour with the comment field; 9800 gives -200, shown in grey without it. Text that
        // cannot be read as a number hides both.
        auto actualiser = [champ, ecart, commentaire, attendu, seuil] {
            // Drops the message left by a refused confirmation as soon as the user edits the
            // amount.
            champ->definirErreur(std::nullopt);
            const std::optional<Nombre> lu = lireNombreSaisi(champ->texte().trimmed());
            const bool afficher = attendu && lu;
            // afficher guards the dereferences: the subtraction is evaluated only when both the
            // typed and the expected amounts exist.
            const bool requis = afficher && commentaireEcartRequis(*lu - *attendu, seuil);
            ecart->setVisible(afficher);
            if (afficher) {
                ecart->setText(texteEcart(*lu - *attendu));
                ecart->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;")
                                         .arg(requis ? CouleursApp::nomCss(CouleursApp::erreur) : grisFonce));
            }
            commentaire->setVisible(requis);
        };
        QObject::connect(champ->saisie(), &QLineEdit::textChanged, s.dialogue, actualiser);
    }
    auto reponse = std::make_shared<ReponseCloture>();
    QObject::connect(
        s.valider, &QPushButton::clicked, s.dialogue, [d = s.dialogue, champ, commentaire, reponse] {
            if (champ && !lireMontant(champ, reponse->montantCompte)) {
                champ->definirErreur(montantInvalide);
                return;
            }
            // A comment typed and then hidden, because the amount was corrected to within the
            // threshold, is not sent. isVisibleTo(d) tests whether the field is shown relative to
            // the dialog, whatever the state of the dialog itself.
            reponse->commentaire =
                commentaire && commentaire->isVisibleTo(d) ? commentaire->texte().trimmed() : QString();
            d->accept();
        });
    const int resultat = co_await ouvrirEtAttendre(s.dialogue);
    if (dialogue)
        dialogue->deleteLater();
    if (resultat != QDialog::Accepted)
        co_return std::nullopt;
    co_return *reponse;
}

// Asks for the comment alone, after a close was refused for lack of one. The confirm button is
// enabled only while the trimmed text is not empty, so spaces alone cannot be confirmed.
QCoro::Task<std::optional<QString>> demanderCommentaireEcart(QWidget* parent)
{
    const Squelette s = squelette(parent, QStringLiteral("dialogueCommentaireObligatoire"),
                                  QStringLiteral("Commentaire obligatoire"), QStringLiteral("Annuler"),
                                  QStringLiteral("Valider"));
    QPointer<QDialog> dialogue(s.dialogue);
    s.contenu->addWidget(texte(
        QStringLiteral("texteCommentaireObligatoire"),
        QStringLiteral("L'écart dépasse le seuil de la boutique : ajoutez un commentaire."), s.dialogue));
    auto* champ = new AppTextField(QStringLiteral("Commentaire"), s.dialogue);
    champ->setObjectName(QStringLiteral("champCommentaire"));
    champ->definirIndication(QStringLiteral("Expliquez l'écart"));
    s.contenu->addWidget(champ);
    // Disabled by hand at first, because textChanged is not emitted for a field that simply starts
    // empty.
    s.valider->setEnabled(false);
    QObject::connect(
        champ->saisie(), &QLineEdit::textChanged, s.dialogue,
        [valider = s.valider](const QString& t) { valider->setEnabled(!t.trimmed().isEmpty()); });
    QObject::connect(s.valider, &QPushButton::clicked, s.dialogue, &QDialog::accept);
    const int resultat = co_await ouvrirEtAttendre(s.dialogue);
    // champ is a child of the dialog, so it may be read only while the dialog still exists;
    // otherwise the text stays empty and the function returns none.
    const QString saisi = dialogue ? champ->texte().trimmed() : QString();
    if (dialogue)
        dialogue->deleteLater();
    if (resultat != QDialog::Accepted || saisi.isEmpty())
        co_return std::nullopt;
    co_return saisi;
}

// The expected amount and the discrepancy come from session as stored and are not recomputed from
// compte. There is nothing to decide, so the dialog has no cancel button and its result is
// ignored.
QCoro::Task<> afficherSessionCloturee(QWidget* parent, AppSessionCaisse session, Nombre compte)
{
    const Squelette s = squelette(parent, QStringLiteral("dialogueSessionCloturee"),
                                  QStringLiteral("Session clôturée"), QString(), QStringLiteral("OK"));
    QPointer<QDialog> dialogue(s.dialogue);
    if (session.montantAttenduEnc)
        s.contenu->addWidget(
            texte(QStringLiteral("resultatAttendu"),
                  QStringLiteral("Montant attendu : ") + texteMontantEntier(*session.montantAttenduEnc),
                  s.dialogue));
    s.contenu->addWidget(texte(QStringLiteral("resultatCompte"),
                               QStringLiteral("Montant compté : ") + texteMontantEntier(compte), s.dialogue));
    // The dash stays when no discrepancy is stored. A stored 0 reads "Aucun écart.", and a surplus
    // gets a leading plus.
    QString ecart = QStringLiteral("Écart : —");
    if (session.ecartCaisseEnc) {
        const Nombre e = *session.ecartCaisseEnc;
        ecart = e == Nombre(0)
                    ? QStringLiteral("Aucun écart.")
                    : QStringLiteral("Écart : ") + (e > Nombre(0) ? QStringLiteral("+") : QString()) +
                          texteMontantSimple(e);
    }
    QLabel* ligne = texte(QStringLiteral("resultatEcart"), ecart, s.dialogue);
    ligne->setStyleSheet(QStringLiteral("font-weight: 700;"));
    s.contenu->addWidget(ligne);
    QObject::connect(s.valider, &QPushButton::clicked, s.dialogue, &QDialog::accept);
    co_await ouvrirEtAttendre(s.dialogue);
    if (dialogue)
        dialogue->deleteLater();
}
