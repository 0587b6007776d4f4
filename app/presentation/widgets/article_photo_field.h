#pragma once

#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "app/presentation/widgets/selecteur_image.h"

class Conteneur;
class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class StockageCloud;

// The article's main photo: a 90×90 box ("apercuPhoto") and the buttons "Galerie", "Photo" and, with a
// photo, "Supprimer". A picked image is uploaded at once to boutiques/{shop}/articles/{article}/photo.jpg
// and its download address given by photoChangee; a removal deletes the object (its failure ignored)
// and gives none. The caller keeps the address and passes it back (definirPhotoUrl). Disabled through
// setEnabled.
class ArticlePhotoField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArticlePhotoField)

public:
    ArticlePhotoField(Conteneur& conteneur,
                      QString boutiqueId,
                      QString articleId,
                      std::optional<QString> photoUrl,
                      QWidget* parent = nullptr);

    void definirPhotoUrl(const std::optional<QString>& photoUrl);
    bool enCours() const { return m_enCours; }

signals:
    void photoChangee(const std::optional<QString>& photoUrl);

protected:
    void changeEvent(QEvent* evenement) override;

private:
    QString chemin() const;
    QCoro::Task<> choisirEtUploader(SourceImage source);
    QCoro::Task<> supprimerPhoto();
    QCoro::Task<> chargerApercu(QString adresse);
    void definirEnCours(bool enCours);
    void definirErreur(const QString& message);
    void mettreAJour();

    StockageCloud* m_stockage = nullptr;
    QString m_boutiqueId;
    QString m_articleId;
    std::optional<QString> m_photoUrl;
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
