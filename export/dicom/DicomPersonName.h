#pragma once
/// \file
/// A name as the registry keeps it (one field, "José da Conceição Araújo") as a DICOM person
/// name with its components (family^given^middle^prefix^suffix), and back.
///
/// The split, as Brazilian registries and citations (ABNT) index a name:
/// - a leading title ("Dr.", "Dra.", "Prof.", "Profa.", "Sr.", "Sra.") is the prefix;
/// - a trailing generational word ("Filho", "Júnior", "Junior", "Jr.", "Neto", "Sobrinho") is
///   the suffix;
/// - the last remaining word is the family name, every word before it (particles such as "da",
///   "de", "dos" included) the given names: "José da Conceição Araújo" gives
///   "Araújo^José da Conceição", "João Silva Filho" gives "Silva^João^^^Filho";
/// - a name of one word is the family name alone ("Xuxa" gives "Xuxa").
/// A "^" or "\" typed into the name cannot reach the value: either would change its structure.

#include <QString>

namespace lumetra {

struct PersonNameParts
{
    QString family, given, prefix, suffix;
};

PersonNameParts splitPersonName(const QString& registryName);
/// The DICOM value (trailing empty components left out).
QString dicomPersonName(const QString& registryName);
/// A DICOM value (of a worklist, say) as the registry's one field: given names, then the
/// family name, with the prefix and suffix where the registry writes them. Only the first
/// (alphabetic) component group is used.
QString registryNameFromDicom(const QString& dicomValue);

} // namespace lumetra
