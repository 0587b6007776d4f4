/*
 * Walks a new client through four stacked pages: phone number, SMS code, password with consent,
 * then success. One button serves them all: agir() sends its click to the coroutine of the current
 * step, and a step that succeeds calls allerA(), which changes the page, the label and the
 * button's state together. The cloud work of a step runs through etape(), whose false result
 * leaves the screen where it is. The verification id passes from the first step to the second, and
 * the signed-in user held by the authentication passes from the second to the third.
 */
#include "app/presentation/screens/clients/client_creer_compte_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/constants/app_countries.h"
#include "app/core/services/appel_fonction_client.h"
#include "app/core/utils/shell/pages_legales.h"
#include "app/data/local/reglages.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/clients/formulaire_client.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_phone_field.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/ecrans/etape_formulaire.h"
#include "app/presentation/widgets/informations/lien_page_legale.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/liens.h"

namespace
{

// Scales the label's own font, so a 10 pt default gives a 13 pt bold title.
QLabel* titre(const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    QFont police = l->font();
    police.setPointSizeF(police.pointSizeF() * 1.3);
    police.setBold(true);
    l->setFont(police);
    return l;
}

QLabel* paragraphe(const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    return l;
}

// Adds a page to the stack and returns its column for the caller to fill. The order of the calls
// gives the pages their indexes, which must follow the values of _Etape because allerA() casts one
// to the other: telephone 0, otp 1, motDePasse 2, termine 3.
QVBoxLayout* page(QStackedLayout* pile, QWidget* parent)
{
    auto* p = new QWidget(parent);
    auto* colonne = new QVBoxLayout(p);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    pile->addWidget(p);
    return colonne;
}

} // namespace

ClientCreerCompteScreen::ClientCreerCompteScreen(Conteneur& conteneur, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(conteneur)
{
    setObjectName(QStringLiteral("clientCreerCompteScreen"));
    QVBoxLayout* colonne = colonneFormulaire(QStringLiteral("Créer mon compte"), this);
    QWidget* cadre = colonne->parentWidget();

    auto* pile = new QWidget(cadre);
    m_pile = new QStackedLayout(pile);
    colonne->addWidget(pile);

    QVBoxLayout* telephone = page(m_pile, pile);
    // The widgets are created on pile, but adding them to the page's layout moves them under that
    // page, so they are shown and hidden with it.
    telephone->addWidget(titre(QStringLiteral("Votre numéro de téléphone"), pile));
    m_telephone = new AppPhoneField(AppCountry::liste().front(), QString(), pile);
    m_telephone->setObjectName(QStringLiteral("champTelephone"));
    // The typed number is kept from the field's signal, so m_valeurTelephone stays empty until the
    // field reports one; _envoyerOtp() refuses the empty value.
    connect(m_telephone, &AppPhoneField::numeroModifie, this,
            [this](const QString& numero) { m_valeurTelephone = numero.trimmed(); });
    telephone->addWidget(m_telephone);

    QVBoxLayout* otp = page(m_pile, pile);
    otp->addWidget(titre(QStringLiteral("Code de vérification"), pile));
    m_codeEnvoye = paragraphe(QString(), pile);
    m_codeEnvoye->setObjectName(QStringLiteral("texteCodeEnvoye"));
    otp->addWidget(m_codeEnvoye);
    m_code = new AppTextField(QStringLiteral("Code reçu"), pile);
    m_code->setObjectName(QStringLiteral("champCode"));
    otp->addWidget(m_code);

    QVBoxLayout* motDePasse = page(m_pile, pile);
    motDePasse->addWidget(titre(QStringLiteral("Sécurisez votre compte"), pile));
    motDePasse->addWidget(
        paragraphe(QStringLiteral("Définissez un mot de passe pour vous reconnecter facilement "
                                  "sans redemander de code à chaque fois."),
                   pile));
    m_motDePasse = new AppTextField(QStringLiteral("Mot de passe"), pile);
    m_motDePasse->setObjectName(QStringLiteral("champMotDePasse"));
    m_motDePasse->definirSaisieMasquee(true);
    motDePasse->addWidget(m_motDePasse);
    m_email = new AppTextField(QStringLiteral("Email"), pile);
    m_email->setObjectName(QStringLiteral("champEmail"));
    m_email->definirIndication(QStringLiteral("Optionnel — pour la récupération de compte"));
    motDePasse->addWidget(m_email);
    auto* ligneConsentement = new QHBoxLayout;
    m_consentement = new QCheckBox(pile);
    m_consentement->setObjectName(QStringLiteral("caseConsentement"));
    // The consent decides whether the button can be clicked on the password page, so a change of
    // the box has to recompute it at once.
    connect(m_consentement, &QCheckBox::toggled, this, [this] { mettreAJourBouton(); });
    ligneConsentement->addWidget(m_consentement, 0, Qt::AlignTop);
    QLabel* texteConsentement = texteAcceptationPagesLegales(pile);
    // Opened only where the system can open it; nothing is shown otherwise.
    connect(texteConsentement, &QLabel::linkActivated, this, [](const QString& chemin) {
        const QUrl adresse = adressePageLegale(chemin);
        if (!adresse.isEmpty())
            ouvrirLien(adresse);
    });
    ligneConsentement->addWidget(texteConsentement, 1);
    // The row has no parent until it joins the column; this is what puts the check box and its
    // text under the page's widget.
    motDePasse->addLayout(ligneConsentement);

    QVBoxLayout* termine = page(m_pile, pile);
    auto* coche = new QLabel(QStringLiteral("✔"), pile);
    QFont grande = coche->font();
    grande.setPointSizeF(grande.pointSizeF() * 5);
    coche->setFont(grande);
    coche->setStyleSheet(QStringLiteral("color:%1;").arg(CouleursApp::nomCss(CouleursApp::succes)));
    termine->addWidget(coche, 0, Qt::AlignCenter);
    termine->addWidget(new QLabel(QStringLiteral("Compte créé avec succès !"), pile), 0, Qt::AlignCenter);

    // The error line and the button sit in the frame, outside the stack, so that the four pages
    // share them.
    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, cadre);
    colonne->addWidget(m_erreur);
    // allerA() is not called for the first page, so this label must stay equal to the first entry
    // of its table.
    m_action = new BoutonOuProgression(
        QStringLiteral("Recevoir le code par SMS"), [this] { agir(); }, cadre);
    colonne->addWidget(m_action);
}

// Runs the coroutine of the current step detached from the click. Those coroutines test m_occupe
// themselves, so a click that arrives while a step is running ends without effect.
void ClientCreerCompteScreen::agir()
{
    switch (m_etape) {
    case _Etape::telephone:
        lancerDetache(_envoyerOtp(), this);
        break;
    case _Etape::otp:
        lancerDetache(_validerOtp(), this);
        break;
    case _Etape::motDePasse:
        lancerDetache(_definirMotDePasseEtTerminer(), this);
        break;
    case _Etape::termine:
        m_conteneur.lire(appRouterProvider)->go(QStringLiteral("/login"));
        break;
    }
}

// Moves the whole form to a step. The enum value indexes both the stack and the table of labels,
// so a new step needs a page and a label at the same position: motDePasse is 2, which gives the
// third page and "Terminer". The button is recomputed last because its state depends on m_etape.
void ClientCreerCompteScreen::allerA(_Etape etape)
{
    m_etape = etape;
    m_pile->setCurrentIndex(static_cast<int>(etape));
    static const QString libelles[] = {QStringLiteral("Recevoir le code par SMS"),
                                       QStringLiteral("Valider le code"), QStringLiteral("Terminer"),
                                       QStringLiteral("Continuer")};
    m_action->bouton()->setText(libelles[static_cast<int>(etape)]);
    mettreAJourBouton();
}

// Consent matters on the password page alone: the other steps enable the button whatever the box
// holds.
void ClientCreerCompteScreen::mettreAJourBouton()
{
    m_action->bouton()->setEnabled(m_etape != _Etape::motDePasse || m_consentement->isChecked());
}

// Binds etapeFormulaire to this screen's busy state and error line. Callers change the step only
// after a true result; echec turns the exception into the text to show.
QCoro::Task<bool> ClientCreerCompteScreen::etape(std::function<QCoro::Task<>()> action,
                                                 std::function<QString(std::exception_ptr)> echec)
{
    return etapeFormulaire(
        this, [this](bool occupe) { definirOccupe(occupe); }, m_erreur, std::move(action), std::move(echec));
}

void ClientCreerCompteScreen::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    // The list type is spelled out because the five pointers have different types, from which a
    // plain braced list could not be deduced. Fields of hidden pages are locked too, so the
    // current step need not be known here.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_telephone, m_code, m_motDePasse, m_email, m_consentement})
        w->setEnabled(!occupe);
    m_action->definirOccupe(occupe);
}

QCoro::Task<> ClientCreerCompteScreen::_envoyerOtp()
{
    if (m_occupe)
        co_return;
    const QString telephone = m_valeurTelephone.trimmed();
    // A value equal to the selected country's prefix means that no digit was typed after it, so it
    // is refused like an empty one.
    if (telephone.isEmpty() || telephone == m_telephone->paysSelectionne().indicatif) {
        definirMessage(m_erreur, QStringLiteral("Saisissez un numéro de téléphone valide."));
        co_return;
    }
    // The spaces are removed for the request alone: "6 12 34" is sent as "61234", while the
    // confirmation text below repeats the number as typed.
    QString numero = telephone;
    numero.remove(QLatin1Char(' '));
    AuthentificationCloud* auth = m_conteneur.lire(firebaseAuthProvider);
    // The lambda fills this local by reference. That is valid because this coroutine's frame
    // outlives the awaited step, and the member is set only once the sending has succeeded.
    QString idVerification;
    QCoro::Task<bool> envoi = etape(
        [auth, numero, &idVerification]() -> QCoro::Task<> {
            idVerification = co_await auth->envoyerCodeTelephone(numero);
        },
        [](std::exception_ptr erreur) -> QString {
            return QStringLiteral("Erreur d'envoi du code : ") + descriptionEchec(erreur);
        });
    if (!co_await std::move(envoi))
        co_return;
    m_idVerification = idVerification;
    m_codeEnvoye->setText(QStringLiteral("Un code a été envoyé par SMS à ") + telephone +
                          QStringLiteral("."));
    allerA(_Etape::otp);
}

QCoro::Task<> ClientCreerCompteScreen::_validerOtp()
{
    if (m_occupe)
        co_return;
    const QString code = m_code->texte().trimmed();
    // The sign-in needs both the typed code and the id kept by _envoyerOtp(), so a missing id
    // stops here as well.
    if (code.isEmpty() || m_idVerification.isEmpty()) {
        definirMessage(m_erreur, QStringLiteral("Saisissez le code reçu par SMS."));
        co_return;
    }
    AuthentificationCloud* auth = m_conteneur.lire(firebaseAuthProvider);
    // The result of the sign-in is not kept: the next step reads the user back from the
    // authentication. Whatever the exception, the user gets the same text.
    QCoro::Task<bool> validation =
        etape([auth, id = m_idVerification,
               code]() -> QCoro::Task<> { co_await auth->connecterParTelephone(id, code); },
              [](std::exception_ptr) { return QStringLiteral("Code incorrect ou expiré."); });
    if (!co_await std::move(validation))
        co_return;
    allerA(_Etape::motDePasse);
}

QCoro::Task<> ClientCreerCompteScreen::_definirMotDePasseEtTerminer()
{
    // The consent is tested here as well as through the button's state, so the call below cannot
    // report a consent that was not given.
    if (m_occupe || !m_consentement->isChecked())
        co_return;
    // The length is measured after trimming, and the trimmed text is what gets stored: " abc12 "
    // counts as 5 characters and is refused. The sign-in screen trims as well, so both ends use
    // the same password.
    const QString motDePasse = m_motDePasse->texte().trimmed();
    if (motDePasse.size() < 6) {
        definirMessage(m_erreur, QStringLiteral("Le mot de passe doit contenir au moins 6 caractères."));
        co_return;
    }
    AuthentificationCloud* auth = m_conteneur.lire(firebaseAuthProvider);
    // This is the user signed in by the code step. Without one there is no account to give a
    // password to, so the step stops before any cloud call.
    const std::optional<UtilisateurCloud> utilisateur = auth->utilisateurActuel();
    if (!utilisateur) {
        definirMessage(m_erreur, QStringLiteral("Session expirée, recommencez."));
        co_return;
    }
    const QString emailSaisi = m_email->texte().trimmed();
    // The credential is set before the client account is requested. An exception from the first
    // await skips the second, and one from either keeps the form on this page, where another click
    // runs the whole sequence again.
    QCoro::Task<bool> fin = etape([auth, utilisateur = *utilisateur, motDePasse,
                                   emailSaisi]() -> QCoro::Task<> {
        // A credential linked by an earlier attempt, or by a returning client, cannot be linked again:
        // it takes the typed password instead (the fresh phone sign-in allows the change).
        if (utilisateur.email.isEmpty()) {
            // A credential needs an address even when none was typed, so one is built from the uid
            // and the configured domain; the uid keeps it distinct for each account.
            const QString email = emailSaisi.isEmpty() ? utilisateur.uid + QLatin1Char('@') +
                                                             lireReglage(Reglages::domaineComptesClients)
                                                       : emailSaisi;
            QCoro::Task<> liaison = auth->lierEmail(email, motDePasse);
            co_await std::move(liaison);
        } else {
            QCoro::Task<> changement = auth->changerMotDePasse(motDePasse);
            co_await std::move(changement);
        }
        // The built address is not sent: with an empty field the function receives an empty value
        // for the e-mail. The consent can be a constant because the test at the top has already
        // required the box.
        const Carte arguments{{QStringLiteral("email"), emailSaisi.isEmpty() ? Valeur() : Valeur(emailSaisi)},
                              {QStringLiteral("consentementAccepte"), Valeur(true)}};
        QCoro::Task<Carte> appel =
            AppelFonctionClient::appeler(QStringLiteral("lierCompteClientAuxFiches"), arguments);
        // The answer is not read; completing without an exception is what counts as success.
        co_await std::move(appel);
    });
    if (!co_await std::move(fin))
        co_return;
    allerA(_Etape::termine);
}
