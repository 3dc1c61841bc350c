/* A library with no cone data of its own that links one which has: its CarregaDadosCone would
 * be the other library's, and the loader must not take it for this one's. */
__attribute__((visibility("default"))) int BorrowedConeMarker(void)
{
    return 1;
}
