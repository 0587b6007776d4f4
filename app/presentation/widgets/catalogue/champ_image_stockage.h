#pragma once

#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "app/presentation/widgets/catalogue/selecteur_image.h"

class Conteneur;
class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class StockageCloud;

// What differs between the image fields (article photo, shop logo, shop stamp).
struct ReglagesChampImage {
    QString titre;
    QString objet;            // the storage object, replaced by each upload
    bool recadrer = true;     // the preview fills its square (cropped), else shows the whole image
    QString galerieAvecImage; // the gallery button once an image is set ("Galerie", "Remplacer")
    QString supprimer;        // the remove button ("Supprimer", "Retirer")
    QString quoi;             // in the upload messages: "de la photo", "du logo", "du cachet"
};

// An image field: a 90×90 box ("apercuPhoto") and the buttons gallery ("boutonGalerie"), "Photo"
// ("boutonCamera") and, with an image, remove ("boutonSupprimerPhoto"); the error under them
// ("erreurPhoto"). A picked image is uploaded at once to the object and its download address given by
// imageChangee; a removal deletes the object (its failure ignored) and gives none. The caller keeps the
// address and passes it back (definirImageUrl). Disabled through setEnabled.
class ChampImageStockage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChampImageStockage)

public:
    ChampImageStockage(Conteneur& conteneur,
                       ReglagesChampImage reglages,
                       std::optional<QString> imageUrl,
                       QWidget* parent = nullptr);

    void definirImageUrl(const std::optional<QString>& imageUrl);
    bool enCours() const { return m_enCours; }

signals:
    void imageChangee(const std::optional<QString>& imageUrl);

protected:
    void changeEvent(QEvent* evenement) override;

private:
    QCoro::Task<> choisirEtUploader(SourceImage source);
    QCoro::Task<> supprimerImage();
    QCoro::Task<> chargerApercu(QString adresse);
    void definirEnCours(bool enCours);
    void definirErreur(const QString& message);
    void mettreAJour();

    StockageCloud* m_stockage = nullptr;
    ReglagesChampImage m_reglages;
    std::optional<QString> m_imageUrl;
    std::optional<QString> m_apercuAdresse; // the address the box shows or is loading
    bool m_enCours = false;
    QNetworkAccessManager* m_reseau = nullptr;
    QLabel* m_apercu = nullptr;
    QProgressBar* m_progression = nullptr;
    QPushButton* m_galerie = nullptr;
    QPushButton* m_camera = nullptr;
    QPushButton* m_supprimer = nullptr;
    QLabel* m_erreur = nullptr;
};
