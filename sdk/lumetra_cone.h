/*
 * Lumetra cone-data library contract (ViruZere.so in the workstation directory).
 *
 * The library tells the host where the light source of every Placido ring of the fitted
 * cone sits, so that corneal heights can be reconstructed from ring positions. The
 * simulated instrument renders its images through the same data, so the geometry below is
 * the one fixed description of the cone that every part of the system shares.
 *
 * Geometry (all lengths in millimetres)
 * -------------------------------------
 * - The instrument axis is the optical axis of the central camera and passes through the
 *   corneal apex. Axial coordinates are measured from the plane through the apex that is
 *   perpendicular to the axis, positive towards the camera (in front of the eye). Radial
 *   coordinates are distances from the axis.
 * - The camera is telecentric: it sees only rays parallel to the axis. A corneal point at
 *   height H from the axis images at H / F image units from the image centre, with
 *   F = CorrectionFactor (project value 0.02 mm per image unit; image units are pixels of the
 *   640 x 480 central image).
 * - The cone is a rigid truncated cone around the axis, its narrow opening towards the
 *   camera. Its reference plane is the plane of that narrow opening. Z0 (settings VK/Z0,
 *   project value 60.0) is the working distance: the axial distance from the corneal apex
 *   to the reference plane when the eye is in focus.
 * - Ring r (1 = innermost reflection, N = outermost) is a thin circle of light on the inner
 *   surface of the cone at a fixed distance w_r from the reference plane towards the eye and
 *   radius Y_r. The library returns, for ring r at index r - 1:
 *       Z[r-1] = z0 - w_r   axial distance of the source plane in front of the apex (> 0)
 *       Y[r-1] = Y_r        radial coordinate of the source
 *   so moving the eye changes Z and never Y.
 * - Reflection law the cone is designed with and the host reconstructs with: a corneal
 *   point at height H whose sag (depth behind the apex plane, >= 0) is Zc reflects ring r
 *   into the camera exactly when its outward surface slope dZc/dH equals
 *       s = tan( 1/2 * atan( (Y_r - H) / (Z_r + Zc) ) )
 *   (the camera ray along the axis and the source ray make equal angles with the surface
 *   normal; Z_r + Zc is the axial separation of source and corneal point).
 * - Design: on a sphere of radius 7.8 mm at the working distance 60 mm the rings of a cone
 *   reflect at equally spaced heights:
 *       type "1" 16 rings (small cone)          0.45 .. 3.30 mm
 *       type "2" 16 rings (large cone)          0.60 .. 4.50 mm
 *       type "3" 32 rings (first version)       0.35 .. 4.30 mm
 *       type "4" 32 rings (current)             0.30 .. 4.50 mm
 *
 * Binding
 * -------
 * The host loads the library by path and looks the entry points up by name; they use the
 * platform's one C calling convention (x86-64 System V). The coordinate arrays are 64-bit
 * floats; coneType is NUL-terminated 8-bit text.
 *
 * Memory
 * ------
 * CarregaDadosCone allocates both arrays with malloc. The caller releases them with
 * LiberaDadosCone (never with its own allocator), once it no longer needs the data.
 *
 * A library written to the bare contract binds too: one that exports CarregaDadosCone
 * only and fills just Z and Y (leaving Count and Capacity 0) is read for the exam's ring
 * count, or the cone type's (16 for "1" and "2", 32 otherwise), up to the first entry that
 * is not a source; without LiberaDadosCone its arrays are never freed (the host logs that).
 */
#ifndef LUMETRA_CONE_H
#define LUMETRA_CONE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Version of this contract; ConeDataVersion() of the library returns it. */
#define LUMETRA_CONE_ABI_VERSION 1

/* Entries allocated by the library: room for a ring limit of 32 and the centre column, so
 * a host that indexes by matrix column (0..32) stays inside the arrays. */
#define LUMETRA_CONE_CAPACITY 33

/* One array of per-ring values, index r - 1 for ring r. */
typedef double* TMatDadosCone;

typedef struct TDadosCone
{
    TMatDadosCone Z;  /* axial coordinate of each ring source in front of the apex, mm */
    TMatDadosCone Y;  /* radial coordinate of each ring source, mm */
    int32_t Count;    /* rings of the cone with data (16 or 32); 0 = no data */
    int32_t Capacity; /* entries allocated in Z and Y (LUMETRA_CONE_CAPACITY, or 0);
                         entries from Count on are 0: there is no ring there */
} TDadosCone;

/*
 * Fills data for the cone type "1".."4" at the working distance z0 (mm). The record must
 * be empty (zeroed, or released by LiberaDadosCone); its previous contents are overwritten,
 * not freed. An unknown cone type, a NULL type, a z0 that is not finite or that would put a
 * ring source at or behind the apex plane, or a failed allocation fill nothing: Count and
 * Capacity 0, Z and Y NULL. data == NULL does nothing.
 */
void CarregaDadosCone(TDadosCone* data, const char* coneType, double z0);

/* Frees the arrays of a record filled by CarregaDadosCone and zeroes it. NULL and an
 * empty record are allowed; releasing twice is harmless. */
void LiberaDadosCone(TDadosCone* data);

/* LUMETRA_CONE_ABI_VERSION of the library. */
int32_t ConeDataVersion(void);

typedef void (*CarregaDadosConeFn)(TDadosCone*, const char*, double);
typedef void (*LiberaDadosConeFn)(TDadosCone*);

#ifdef __cplusplus
} /* extern "C" */
#endif

#if defined(__cplusplus)
static_assert(sizeof(TDadosCone) == 24, "TDadosCone layout");
#else
_Static_assert(sizeof(TDadosCone) == 24, "TDadosCone layout");
#endif

#endif /* LUMETRA_CONE_H */
