// A source in a subject subfolder, for the build functions' tests.
int Scaled()
{
    return 1;
}
