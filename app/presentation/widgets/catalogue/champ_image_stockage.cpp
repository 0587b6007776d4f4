/*
 * Shows the picture at a stored address in a preview box and lets the user replace or remove it in
 * cloud storage. The buttons start coroutines that raise m_enCours, call the storage, change
 * m_imageUrl, emit imageChangee and lower the flag again. mettreAJour derives the buttons, the
 * progress bar and the preview from m_imageUrl and m_enCours, so it must run once either has
 * changed. A coroutine may resume after the widget is destroyed, hence the QPointer tests behind
 * the waits.
 */
#include "app/presentation/widgets/catalogue/champ_image_stockage.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/services/rest/nom_type_erreur.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/catalogue/image_reseau.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "platform/cloud/stockage_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/texte_erreur.h"

namespace
{
// Side of the square preview in pixels; the loaded picture is fitted with the same value, so box
// and picture change together.
constexpr int cote = 90;

QPushButton*
bouton(const QString& libelle, const QString& icone, QRgb couleur, const QString& nom, QWidget* parent)
{
    auto* b = new QPushButton(iconeApp(icone, QColor(couleur)), libelle, parent);
    b->setObjectName(nom);
    b->setAutoDefault(false);
    if (couleur == CouleursApp::erreur)
        b->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(CouleursApp::erreur)));
    return b;
}

} // namespace

ChampImageStockage::ChampImageStockage(Conteneur& conteneur,
                                       ReglagesChampImage reglages,
                                       std::optional<QString> imageUrl,
                                       QWidget* parent)
    : QWidget(parent)
    , m_stockage(conteneur.lire(firebaseStorageProvider))
    , m_reglages(std::move(reglages))
    , m_imageUrl(std::move(imageUrl))
    , m_reseau(new QNetworkAccessManager(this))
{
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    auto* titre = new QLabel(m_reglages.titre, this);
    titre->setObjectName(QStringLiteral("titreImage"));
    appliquerStyleTexte(titre, AppTextStyles::sousTitre());
    disposition->addWidget(titre);

    auto* ligne = new QHBoxLayout;
    m_apercu = new QLabel(this);
    m_apercu->setObjectName(QStringLiteral("apercuPhoto"));
    m_apercu->setFixedSize(cote, cote);
    m_apercu->setAlignment(Qt::AlignCenter);
    m_apercu->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px;").arg(CouleursApp::nomCss(0xFFE5E7EB)));
    auto* dansBoite = new QVBoxLayout(m_apercu);
    dansBoite->setAlignment(Qt::AlignCenter);
    m_progression = indicateurProgression(m_apercu, QStringLiteral("progressionPhoto"), 60);
    dansBoite->addWidget(m_progression);
    ligne->addWidget(m_apercu);

    auto* boutons = new QVBoxLayout;
    m_galerie = bouton(QStringLiteral("Galerie"), QStringLiteral("galerie"), CouleursApp::primaire,
                       QStringLiteral("boutonGalerie"), this);
    m_camera = bouton(QStringLiteral("Photo"), QStringLiteral("camera"), CouleursApp::primaire,
                      QStringLiteral("boutonCamera"), this);
    m_supprimer = bouton(m_reglages.supprimer, QStringLiteral("supprimer"), CouleursApp::erreur,
                         QStringLiteral("boutonSupprimerPhoto"), this);
    boutons->addWidget(m_galerie);
    boutons->addWidget(m_camera);
    boutons->addWidget(m_supprimer);
    boutons->addStretch(1);
    ligne->addLayout(boutons);
    ligne->addStretch(1);
    disposition->addLayout(ligne);

    m_erreur = new QLabel(this);
    m_erreur->setObjectName(QStringLiteral("erreurPhoto"));
    m_erreur->setWordWrap(true);
    appliquerStyleTexte(m_erreur, AppTextStyles::texteLeger().avecCouleur(QColor(CouleursApp::erreur)));
    m_erreur->hide();
    disposition->addWidget(m_erreur);

    connect(m_galerie, &QPushButton::clicked, this,
            [this] { lancerDetache(choisirEtUploader(SourceImage::Galerie), this); });
    connect(m_camera, &QPushButton::clicked, this,
            [this] { lancerDetache(choisirEtUploader(SourceImage::Camera), this); });
    connect(m_supprimer, &QPushButton::clicked, this, [this] { lancerDetache(supprimerImage(), this); });
    mettreAJour();
}

void ChampImageStockage::definirImageUrl(const std::optional<QString>& imageUrl)
{
    // A caller that passes back the address just emitted stops here, because m_imageUrl is set
    // before imageChangee goes out.
    if (m_imageUrl == imageUrl)
        return;
    m_imageUrl = imageUrl;
    mettreAJour();
}

void ChampImageStockage::changeEvent(QEvent* evenement)
{
    QWidget::changeEvent(evenement);
    // mettreAJour disables the buttons explicitly, and Qt keeps an explicitly disabled child
    // disabled when its parent is enabled again; without this call they would stay grey.
    if (evenement->type() == QEvent::EnabledChange)
        mettreAJour();
}

// The preview has three cases: work in progress blanks it, no address shows a placeholder icon,
// and an address other than m_apercuAdresse starts a load. The first two forget m_apercuAdresse,
// so after an upload, even a failed one, the picture is fetched again although the address text
// may be unchanged.
void ChampImageStockage::mettreAJour()
{
    const bool actifs = isEnabled() && !m_enCours;
    m_galerie->setEnabled(actifs);
    m_camera->setEnabled(actifs);
    m_supprimer->setEnabled(actifs);
    m_supprimer->setVisible(m_imageUrl.has_value());
    m_galerie->setText(m_imageUrl ? m_reglages.galerieAvecImage : QStringLiteral("Galerie"));
    m_progression->setVisible(m_enCours);
    if (m_enCours) {
        m_apercuAdresse.reset();
        m_apercu->setPixmap(QPixmap());
    } else if (!m_imageUrl) {
        m_apercuAdresse.reset();
        m_apercu->setPixmap(
            iconeApp(QStringLiteral("image"), QColor(CouleursApp::texteEstompe)).pixmap(36, 36));
    } else if (m_apercuAdresse != m_imageUrl) {
        // Recorded before the load starts, so further calls during it, for example from an enabled
        // change, don't fetch the same address again.
        m_apercuAdresse = m_imageUrl;
        lancerDetache(chargerApercu(*m_imageUrl), this);
    }
}

QCoro::Task<> ChampImageStockage::chargerApercu(QString adresse)
{
    QPointer<ChampImageStockage> moi(this);
    QCoro::Task<QImage> chargement = chargerImageReseau(m_reseau, adresse);
    const QImage image = co_await std::move(chargement);
    // Drops a late answer: if A is loading and the address becomes B, A's picture arrives with
    // m_imageUrl equal to B and is ignored. It is ignored too while an upload or removal keeps the
    // box blank.
    if (!moi || m_enCours || m_imageUrl != adresse)
        co_return;
    m_apercu->setPixmap(
        image.isNull()
            ? iconeApp(QStringLiteral("image_cassee"), QColor(CouleursApp::texteEstompe)).pixmap(36, 36)
        : m_reglages.recadrer ? imageRemplie(image, cote, 10)
                              : imageContenue(image, cote, 10));
}

void ChampImageStockage::definirEnCours(bool enCours)
{
    m_enCours = enCours;
    mettreAJour();
}

// An empty message clears and hides the label, which is how a new operation removes the previous
// error.
void ChampImageStockage::definirErreur(const QString& message)
{
    m_erreur->setText(message);
    m_erreur->setVisible(!message.isEmpty());
}

QCoro::Task<> ChampImageStockage::choisirEtUploader(SourceImage source)
{
    QPointer<ChampImageStockage> moi(this);
    std::optional<ImageChoisie> image;
    try {
        image = co_await choisirImageReduite(this, source);
    } catch (...) {
        if (moi)
            definirErreur(QStringLiteral("Impossible d'accéder à l'image : ") +
                          texteErreur(std::current_exception()));
        co_return;
    }
    // Without an image the coroutine returns before any state changes, so the preview and an
    // earlier error message stay.
    if (!moi || !image)
        co_return;
    definirEnCours(true);
    definirErreur({});
    // Either sign is enough: a name such as Logo.PNG counts as PNG whatever the MIME type says.
    // Everything else is sent as image/jpeg.
    const bool png =
        image->typeMime == QLatin1String("image/png") || image->nom.toLower().endsWith(QLatin1String(".png"));
    const QString typeContenu = png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
    // The address is requested after a first wait, when the widget may be gone, so that call uses
    // these locals instead of the members.
    StockageCloud* stockage = m_stockage;
    const QString objet = m_reglages.objet;
    try {
        co_await stockage->televerser(objet, image->octets, typeContenu);
        const QUrl adresse = co_await stockage->adresseTelechargement(objet);
        if (moi) {
            m_imageUrl = adresse.toString();
            emit imageChangee(m_imageUrl);
        }
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        qDebug().noquote() << QStringLiteral("Erreur d'envoi ") + m_reglages.quoi +
                                  QStringLiteral(" vers Storage : ") + texteErreur(erreur) +
                                  QLatin1Char('\n') + nomTypeErreur(erreur);
        if (moi)
            definirErreur(QStringLiteral("Erreur lors de l'envoi ") + m_reglages.quoi +
                          QStringLiteral(" : ") + texteErreur(erreur));
    }
    // Reached after success and failure alike, so the buttons come back; the widget is tested
    // again because a slot on imageChangee may have destroyed it.
    if (moi)
        definirEnCours(false);
}

QCoro::Task<> ChampImageStockage::supprimerImage()
{
    QPointer<ChampImageStockage> moi(this);
    // Set before the first wait: it disables the three buttons, so no second operation can be
    // started from them meanwhile.
    definirEnCours(true);
    definirErreur({});
    StockageCloud* stockage = m_stockage;
    try {
        const QString objet = m_reglages.objet;
        co_await stockage->supprimer(objet);
    } catch (...) {
        // The object may be gone already, or the connection: the address is cleared all the same.
    }
    if (!moi)
        co_return;
    m_imageUrl.reset();
    emit imageChangee(std::nullopt);
    definirEnCours(false);
}
