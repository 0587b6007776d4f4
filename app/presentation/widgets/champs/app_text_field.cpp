/*
 * Stacks a title, a line input and an error label, and passes the caller's settings on to them.
 * The text lives in the input alone, so reading and writing go straight to it. The error is held
 * twice, as the label's text and as a dynamic property of the input that a style sheet can select
 * on.
 */
#include "app/presentation/widgets/champs/app_text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/libelle_champ.h"

AppTextField::AppTextField(const QString& libelle, QWidget* parent)
    : QWidget(parent)
{
    auto* disposition = dispositionChamp(this, libelle, &m_titre);

    m_saisie = new QLineEdit(this);
    m_saisie->setObjectName(QStringLiteral("saisie"));
    disposition->addWidget(m_saisie);
    // The buddy receives the focus when the title's mnemonic is pressed, so an "&" in the title
    // marks a shortcut letter.
    m_titre->setBuddy(m_saisie);

    m_erreur = new QLabel(this);
    m_erreur->setObjectName(QStringLiteral("erreur"));
    m_erreur->setWordWrap(true);
    appliquerStyleTexte(m_erreur, AppTextStyles::texteLeger().avecCouleur(QColor(CouleursApp::erreur)));
    // A hidden label takes no room in the layout, so the field grows only when an error is set.
    m_erreur->hide();
    disposition->addWidget(m_erreur);
}

QString AppTextField::texte() const
{
    return m_saisie->text();
}

void AppTextField::definirTexte(const QString& texte)
{
    m_saisie->setText(texte);
}

void AppTextField::definirIndication(const QString& indication)
{
    m_saisie->setPlaceholderText(indication);
}

void AppTextField::definirLibelle(const QString& libelle)
{
    m_titre->setText(libelle);
}

// Only an absent value clears the error: a present but empty string still marks the input and
// shows an empty label.
void AppTextField::definirErreur(const std::optional<QString>& erreur)
{
    m_erreur->setText(erreur.value_or(QString()));
    m_erreur->setVisible(erreur.has_value());
    m_saisie->setProperty("erreur", erreur.has_value());
    // Changing a dynamic property does not make Qt apply the style sheet again; removing and
    // reapplying the style does, otherwise the input would keep its previous look.
    m_saisie->style()->unpolish(m_saisie);
    m_saisie->style()->polish(m_saisie);
}

void AppTextField::definirSaisieMasquee(bool masquee)
{
    m_saisie->setEchoMode(masquee ? QLineEdit::Password : QLineEdit::Normal);
}
