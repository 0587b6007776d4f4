/*
 * Asks for an e-mail address and hands it back to the caller through email(). The dialog sends
 * nothing itself: envoyer checks the field, stores the value and accepts, and the caller acts on
 * the result.
 */
#include "app/presentation/screens/comptes/dialogue_mot_de_passe_oublie.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"

DialogueMotDePasseOublie::DialogueMotDePasseOublie(const QString& email, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueMotDePasseOublie"));
    setWindowTitle(QStringLiteral("Mot de passe oublié"));
    setModal(true);

    auto* disposition = new QVBoxLayout(this);
    auto* titre = new QLabel(QStringLiteral("Mot de passe oublié"), this);
    appliquerStyleTexte(titre, AppTextStyles::titre());
    disposition->addWidget(titre);
    auto* texte = new QLabel(
        QStringLiteral("Saisissez votre email, un lien de réinitialisation vous sera envoyé."), this);
    texte->setWordWrap(true);
    disposition->addWidget(texte);
    m_champ = new AppTextField(QStringLiteral("Email"), this);
    m_champ->setObjectName(QStringLiteral("champEmail"));
    m_champ->definirTexte(email);
    disposition->addWidget(m_champ);
    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, this);
    disposition->addWidget(m_erreur);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), this);
    annuler->setObjectName(QStringLiteral("boutonAnnuler"));
    // Push buttons in a dialog are auto-default unless told otherwise, and one that has focus
    // takes over Enter. Turning this off keeps Enter on "Envoyer".
    annuler->setAutoDefault(false);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    boutons->addWidget(annuler);
    auto* envoyer = new QPushButton(QStringLiteral("Envoyer"), this);
    envoyer->setObjectName(QStringLiteral("boutonEnvoyer"));
    envoyer->setDefault(true);
    connect(envoyer, &QPushButton::clicked, this, &DialogueMotDePasseOublie::envoyer);
    boutons->addWidget(envoyer);
    disposition->addLayout(boutons);
}

// Blank input keeps the dialog open with a message. Otherwise the trimmed text is kept: "  abc "
// is stored as "abc".
void DialogueMotDePasseOublie::envoyer()
{
    const QString email = m_champ->texte().trimmed();
    if (email.isEmpty()) {
        definirMessage(m_erreur, QStringLiteral("Email obligatoire."));
        return;
    }
    // Stored before accept(), which emits accepted and finished: a slot connected to them can read
    // email() at once. After a cancel the value remains empty.
    m_email = email;
    accept();
}
