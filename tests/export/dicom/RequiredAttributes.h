#pragma once
// The Corneal Topography Map IOD's required modules and attributes, row by row from the
// standard's own tables (DICOM PS3.3, Information Object Definitions). Each row names its table
// and the edition it was read in; the IOD's module table is Table A.73.3-1 (Corneal
// Topography Map IOD Modules). The validator in Debian 12 (dicom3tools) has no definition of
// this IOD, so this is the check of what the IOD requires; dciodvfy still checks every value's
// representation and multiplicity.
//
// Types (PS3.5 7.4): 1 present with a value, 2 present (empty allowed), 1C/2C the same when
// the condition holds. "absent" rows are attributes the object must not carry as written.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>

#include <functional>
#include <string>
#include <vector>

namespace lumetra::testing {

enum class Need { Type1, Type2, Absent };

struct RequiredRow
{
    const char* table; ///< table and edition read
    const char* module;
    DcmTagKey sequence; ///< the sequence whose (every) item holds the attribute; (0,0) = top level
    DcmTagKey tag;
    Need need;
    const char* note = ""; ///< the condition of a 1C/2C row, or why an attribute is left out
};

const DcmTagKey kTop(0, 0);

// clang-format off
inline const RequiredRow kCornealTopographyMapRows[] = {
    {"Table C.12-1 (PS3.3 2024d)", "SOP Common", kTop, DCM_SOPClassUID, Need::Type1},
    {"Table C.12-1 (PS3.3 2024d)", "SOP Common", kTop, DCM_SOPInstanceUID, Need::Type1},
    {"Table C.12-1 (PS3.3 2024d)", "SOP Common", kTop, DCM_SpecificCharacterSet, Need::Type1, "1C: text beyond the default repertoire (UTF-8 names)"},
    {"Table C.7-1 (PS3.3 2024d)", "Patient", kTop, DCM_PatientName, Need::Type2},
    {"Table C.7-1 (PS3.3 2024d)", "Patient", kTop, DCM_PatientID, Need::Type2},
    {"Table C.7-1 (PS3.3 2024d)", "Patient", kTop, DCM_PatientBirthDate, Need::Type2},
    {"Table C.7-1 (PS3.3 2024d)", "Patient", kTop, DCM_PatientSex, Need::Type2},
    {"Table C.7-3 (PS3.3 2024d)", "General Study", kTop, DCM_StudyInstanceUID, Need::Type1},
    {"Table C.7-3 (PS3.3 2024d)", "General Study", kTop, DCM_StudyDate, Need::Type2},
    {"Table C.7-3 (PS3.3 2024d)", "General Study", kTop, DCM_StudyTime, Need::Type2},
    {"Table C.7-3 (PS3.3 2024d)", "General Study", kTop, DCM_ReferringPhysicianName, Need::Type2},
    {"Table C.7-3 (PS3.3 2024d)", "General Study", kTop, DCM_StudyID, Need::Type2},
    {"Table C.7-3 (PS3.3 2024d)", "General Study", kTop, DCM_AccessionNumber, Need::Type2},
    {"Table C.7-5a (PS3.3 2024d)", "General Series", kTop, DCM_Modality, Need::Type1},
    {"Table C.7-5a (PS3.3 2024d)", "General Series", kTop, DCM_SeriesInstanceUID, Need::Type1},
    {"Table C.7-5a (PS3.3 2024d)", "General Series", kTop, DCM_Laterality, Need::Absent, "2C: only when Image Laterality is not present"},
    {"Table C.8.30.1-1 (PS3.3 2022d)", "Corneal Topography Map Series", kTop, DCM_Modality, Need::Type1, "OPM"},
    {"Table C.8.30.1-1 (PS3.3 2022d)", "Corneal Topography Map Series", kTop, DCM_SeriesNumber, Need::Type1},
    {"Table C.7-6 (PS3.3 2024d)", "Frame of Reference", kTop, DCM_FrameOfReferenceUID, Need::Type1},
    {"Table C.7-6 (PS3.3 2024d)", "Frame of Reference", kTop, DCM_PositionReferenceIndicator, Need::Type2},
    {"Table C.7-8 (PS3.3 2024d)", "General Equipment", kTop, DCM_Manufacturer, Need::Type2},
    {"Table C.7-8b (PS3.3 2024d)", "Enhanced General Equipment", kTop, DCM_Manufacturer, Need::Type1},
    {"Table C.7-8b (PS3.3 2024d)", "Enhanced General Equipment", kTop, DCM_ManufacturerModelName, Need::Type1},
    {"Table C.7-8b (PS3.3 2024d)", "Enhanced General Equipment", kTop, DCM_DeviceSerialNumber, Need::Type1},
    {"Table C.7-8b (PS3.3 2024d)", "Enhanced General Equipment", kTop, DCM_SoftwareVersions, Need::Type1},
    {"Table C.7-9 (PS3.3 2024d)", "General Image", kTop, DCM_PatientOrientation, Need::Type2, "2C: no Frame of Reference module with orientation"},
    {"Table C.7-11a (PS3.3 2024d)", "Image Pixel", kTop, DCM_Rows, Need::Type1},
    {"Table C.7-11a (PS3.3 2024d)", "Image Pixel", kTop, DCM_Columns, Need::Type1},
    {"Table C.7-11a (PS3.3 2024d)", "Image Pixel", kTop, DCM_PixelData, Need::Type1},
    {"Table C.7-23 (PS3.3 2024d)", "Palette Color Lookup Table", kTop, DCM_RedPaletteColorLookupTableDescriptor, Need::Type1},
    {"Table C.7-23 (PS3.3 2024d)", "Palette Color Lookup Table", kTop, DCM_GreenPaletteColorLookupTableDescriptor, Need::Type1},
    {"Table C.7-23 (PS3.3 2024d)", "Palette Color Lookup Table", kTop, DCM_BluePaletteColorLookupTableDescriptor, Need::Type1},
    {"Table C.7-23 (PS3.3 2024d)", "Palette Color Lookup Table", kTop, DCM_RedPaletteColorLookupTableData, Need::Type1, "1C: no segmented data"},
    {"Table C.7-23 (PS3.3 2024d)", "Palette Color Lookup Table", kTop, DCM_GreenPaletteColorLookupTableData, Need::Type1, "1C: no segmented data"},
    {"Table C.7-23 (PS3.3 2024d)", "Palette Color Lookup Table", kTop, DCM_BluePaletteColorLookupTableData, Need::Type1, "1C: no segmented data"},
    {"Table C.8.30.2-1 (PS3.3 2024e)", "Corneal Topography Map Image", kTop, DCM_InstanceNumber, Need::Type1},
    {"Table C.8.30.2-1 (PS3.3 2024e)", "Corneal Topography Map Image", kTop, DCM_ContentDate, Need::Type1},
    {"Table C.8.30.2-1 (PS3.3 2024e)", "Corneal Topography Map Image", kTop, DCM_ContentTime, Need::Type1},
    {"Table C.8.30.2-1 (PS3.3 2024e)", "Corneal Topography Map Image", kTop, DCM_AcquisitionDateTime, Need::Type1},
    {"Table C.8.30.2-1 (PS3.3 2024e)", "Corneal Topography Map Image", kTop, DCM_ImageType, Need::Type1, "value 3 CORNEAL_TOPO (C.8.30.2.1.1)"},
    {"Table C.8.30.2-1 (PS3.3 2024e)", "Corneal Topography Map Image", kTop, DCM_SamplesPerPixel, Need::Type1},
    {"Table C.8.30.2-1 (PS3.3 2024e)", "Corneal Topography Map Image", kTop, DCM_PhotometricInterpretation, Need::Type1},
    {"Table C.8.30.2-1 (PS3.3 2024e)", "Corneal Topography Map Image", kTop, DCM_PixelRepresentation, Need::Type1},
    {"Table 10-10 (PS3.3 2024e)", "Basic Pixel Spacing Calibration Macro", kTop, DCM_PixelSpacing, Need::Type1},
    {"Table C.8.30.2-1 (PS3.3 2024e)", "Corneal Topography Map Image", kTop, DCM_PixelAspectRatio, Need::Type1},
    {"Table C.8.30.2-1 (PS3.3 2024e)", "Corneal Topography Map Image", kTop, DCM_BitsAllocated, Need::Type1},
    {"Table C.8.30.2-1 (PS3.3 2024e)", "Corneal Topography Map Image", kTop, DCM_BitsStored, Need::Type1},
    {"Table C.8.30.2-1 (PS3.3 2024e)", "Corneal Topography Map Image", kTop, DCM_HighBit, Need::Type1},
    {"Table C.8.30.2-1 (PS3.3 2024e)", "Corneal Topography Map Image", kTop, DCM_LossyImageCompression, Need::Type1},
    {"Table C.8.30.2-1 (PS3.3 2024e)", "Corneal Topography Map Image", kTop, DCM_BurnedInAnnotation, Need::Type1},
    {"Table C.7.6.16-12 (PS3.3 2020a)", "Real World Value Mapping Macro", kTop, DCM_RealWorldValueMappingSequence, Need::Type1},
    {"Table C.7.6.16-12 (PS3.3 2020a)", "Real World Value Mapping Macro", DCM_RealWorldValueMappingSequence, DCM_RealWorldValueFirstValueMapped, Need::Type1},
    {"Table C.7.6.16-12 (PS3.3 2020a)", "Real World Value Mapping Macro", DCM_RealWorldValueMappingSequence, DCM_RealWorldValueLastValueMapped, Need::Type1},
    {"Table C.7.6.16-12 (PS3.3 2020a)", "Real World Value Mapping Macro", DCM_RealWorldValueMappingSequence, DCM_RealWorldValueIntercept, Need::Type1, "1C: no LUT data"},
    {"Table C.7.6.16-12 (PS3.3 2020a)", "Real World Value Mapping Macro", DCM_RealWorldValueMappingSequence, DCM_RealWorldValueSlope, Need::Type1, "1C: no LUT data"},
    {"Table C.7.6.16-12 (PS3.3 2020a)", "Real World Value Mapping Macro", DCM_RealWorldValueMappingSequence, DCM_LUTExplanation, Need::Type1},
    {"Table C.7.6.16-12 (PS3.3 2020a)", "Real World Value Mapping Macro", DCM_RealWorldValueMappingSequence, DCM_LUTLabel, Need::Type1},
    {"Table C.7.6.16-12 (PS3.3 2020a)", "Real World Value Mapping Macro", DCM_RealWorldValueMappingSequence, DCM_MeasurementUnitsCodeSequence, Need::Type1, "CID 4267"},
    {"Table 10-5 (PS3.3 2020a)", "General Anatomy Mandatory Macro", kTop, DCM_AnatomicRegionSequence, Need::Type1, "(81745001, SCT, \"Eye\") with CID 244 laterality as modifier"},
    {"Table 10-5 (PS3.3 2020a)", "General Anatomy Mandatory Macro", DCM_AnatomicRegionSequence, DCM_CodeValue, Need::Type1},
    {"Table 10-5 (PS3.3 2020a)", "General Anatomy Mandatory Macro", DCM_AnatomicRegionSequence, DCM_AnatomicRegionModifierSequence, Need::Type1, "type 3 in the macro; the IOD asks for the laterality"},
    {"Table C.8.17.5-1 (PS3.3 2024d)", "Ocular Region Imaged", kTop, DCM_ImageLaterality, Need::Type1},
    {"Table C.8.30.3-1 (PS3.3 2024d)", "Corneal Topography Map Analysis", kTop, DCM_OphthalmicMappingDeviceType, Need::Type1, "REFLECTION"},
    {"Table C.8.30.3-1 (PS3.3 2024d)", "Corneal Topography Map Analysis", kTop, DCM_CornealVertexLocation, Need::Type1},
    {"Table C.8.30.3-1 (PS3.3 2024d)", "Corneal Topography Map Analysis", kTop, DCM_CornealTopographySurface, Need::Type1},
    {"Table C.8.30.3-1 (PS3.3 2024d)", "Corneal Topography Map Analysis", kTop, DCM_PupilCentroidXCoordinate, Need::Absent, "1C when the surface is A: the instrument finds no pupil, so it is left out rather than guessed (CONFORMANCE.md)"},
    {"Table C.8.30.3-1 (PS3.3 2024d)", "Corneal Topography Map Analysis", kTop, DCM_PupilCentroidYCoordinate, Need::Absent, "as X"},
    {"Table C.8.30.3-1 (PS3.3 2024d)", "Corneal Topography Map Analysis", kTop, DCM_EquivalentPupilRadius, Need::Absent, "as the pupil centroid"},
    {"Table C.8.30.3-1 (PS3.3 2024d)", "Corneal Topography Map Analysis", kTop, DCM_CornealTopographyMapTypeCodeSequence, Need::Type1},
    {"Table C.8.30.3-1 (PS3.3 2024d)", "Corneal Topography Map Analysis", kTop, DCM_SourceImageSequence, Need::Type1, "one item: the capture"},
    {"Table C.8.30.3-1 (PS3.3 2024d)", "Corneal Topography Map Analysis", DCM_SourceImageSequence, DCM_ReferencedSOPClassUID, Need::Type1},
    {"Table C.8.30.3-1 (PS3.3 2024d)", "Corneal Topography Map Analysis", DCM_SourceImageSequence, DCM_ReferencedSOPInstanceUID, Need::Type1},
    {"Table C.8.25.16-3 (PS3.3 current)", "Keratometry Macro", kTop, DCM_SteepKeratometricAxisSequence, Need::Type1},
    {"Table C.8.25.16-3 (PS3.3 current)", "Keratometry Macro", DCM_SteepKeratometricAxisSequence, DCM_RadiusOfCurvature, Need::Type1},
    {"Table C.8.25.16-3 (PS3.3 current)", "Keratometry Macro", DCM_SteepKeratometricAxisSequence, DCM_KeratometricPower, Need::Type2},
    {"Table C.8.25.16-3 (PS3.3 current)", "Keratometry Macro", DCM_SteepKeratometricAxisSequence, DCM_KeratometricAxis, Need::Type2},
    {"Table C.8.25.16-3 (PS3.3 current)", "Keratometry Macro", kTop, DCM_FlatKeratometricAxisSequence, Need::Type1},
    {"Table C.8.25.16-3 (PS3.3 current)", "Keratometry Macro", DCM_FlatKeratometricAxisSequence, DCM_RadiusOfCurvature, Need::Type1},
    {"Table C.8.25.16-3 (PS3.3 current)", "Keratometry Macro", DCM_FlatKeratometricAxisSequence, DCM_KeratometricPower, Need::Type2},
    {"Table C.8.25.16-3 (PS3.3 current)", "Keratometry Macro", DCM_FlatKeratometricAxisSequence, DCM_KeratometricAxis, Need::Type2},
    {"Table C.8.25.16-3 (PS3.3 current)", "Keratometry Macro", kTop, DCM_KeratometryMeasurementTypeCodeSequence, Need::Type2},
    {"Table C.8.25.16-3 (PS3.3 current)", "Keratometry Macro", kTop, DCM_KeratometerIndex, Need::Type2},
    {"Table C.8.17.4-1 (PS3.3 2024d)", "Ophthalmic Photography Acquisition Parameters", kTop, DCM_PatientEyeMovementCommanded, Need::Type2},
    {"Table C.8.17.4-1 (PS3.3 2024d)", "Ophthalmic Photography Acquisition Parameters", kTop, DCM_HorizontalFieldOfView, Need::Type2},
    {"Table C.8.17.4-1 (PS3.3 2024d)", "Ophthalmic Photography Acquisition Parameters", kTop, DCM_RefractiveStateSequence, Need::Type2},
    {"Table C.8.17.4-1 (PS3.3 2024d)", "Ophthalmic Photography Acquisition Parameters", kTop, DCM_EmmetropicMagnification, Need::Type2},
    {"Table C.8.17.4-1 (PS3.3 2024d)", "Ophthalmic Photography Acquisition Parameters", kTop, DCM_IntraOcularPressure, Need::Type2},
    {"Table C.8.17.4-1 (PS3.3 2024d)", "Ophthalmic Photography Acquisition Parameters", kTop, DCM_PupilDilated, Need::Type2},
    {"Table C.7.6.14-1 (PS3.3 2024d)", "Acquisition Context", kTop, DCM_AcquisitionContextSequence, Need::Type2},
};
// clang-format on

/// Every row the data set breaks, one line each ("Table ...: Module: Attribute: missing").
inline std::vector<std::string> requiredViolations(DcmItem& ds, const RequiredRow* rows, size_t count)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < count; ++i) {
        const RequiredRow& r = rows[i];
        const std::string where = std::string(r.table) + ": " + r.module + ": " + DcmTag(r.tag).getTagName();
        std::vector<DcmItem*> items;
        if (r.sequence == kTop) {
            items.push_back(&ds);
        } else {
            DcmItem* item = nullptr;
            for (int k = 0; ds.findAndGetSequenceItem(r.sequence, item, k).good() && item; ++k)
                items.push_back(item);
            if (items.empty()) {
                if (r.need != Need::Absent)
                    out.push_back(where + ": no item of " + DcmTag(r.sequence).getTagName());
                continue;
            }
        }
        for (DcmItem* item : items) {
            DcmElement* element = nullptr;
            const bool present = item->findAndGetElement(r.tag, element).good();
            if (r.need == Need::Absent) {
                if (present)
                    out.push_back(where + ": present (" + r.note + ")");
            } else if (!present) {
                out.push_back(where + ": missing");
            } else if (r.need == Need::Type1 && element->getLength() == 0) {
                // A sequence of type 1 needs an item; any other element a value.
                out.push_back(where + ": empty");
            }
        }
    }
    return out;
}

} // namespace lumetra::testing
