/*
 * Formats tablet dates through PdfGenerationService, so both share one date format.
 */
#include "app/core/services/documents/pdf_generation_service.h"
#include "app/presentation/screens/demandes/commande_sur_place_screen.h"

QString dateJetonSurPlace(const QDateTime& date)
{
    return PdfGenerationService::_formaterDate(date);
}
