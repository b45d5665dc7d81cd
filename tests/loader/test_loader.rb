# The loader as the host's Ruby interpreter requires it: a module beside it is started with the "x64"
# folder as the working folder, a missing or damaged one or one without the entry is reported in the loader's
# log, and the working folder is always restored.
require 'minitest/autorun'
require 'fileutils'
require 'open3'
require 'rbconfig'
require 'tmpdir'

class LoaderTest < Minitest::Test
  LOADER = ENV.fetch('LIMNEX_LOADER')
  FAKE_MODULE = ENV.fetch('LIMNEX_FAKE_MODULE')
  NO_DLADDR = ENV.fetch('LIMNEX_NO_DLADDR')
  NO_ENTRY_MODULE = ENV.fetch('LIMNEX_NO_ENTRY_MODULE')
  MODULE = ENV.fetch('LIMNEX_MODULE')
  NAME = 'LimnexExLoader_2021_linux_x64_3_1_1.so'
  MODULE_NAME = 'LimnexEx_2021_linux_x64_3_1_1.so'

  def setup
    @dir = Dir.mktmpdir('loader')
    @log = File.join(@dir, 'loader.log')
    ENV['LIMNEX_LOADER_LOG'] = @log
  end

  def teardown
    FileUtils.rm_rf(@dir)
  end

  # A copy of the loader in its own folder; Ruby loads every copy anew since the paths differ.
  def install(name, with_module: false, with_x64: true)
    folder = File.join(@dir, name)
    FileUtils.mkdir_p(folder)
    FileUtils.mkdir_p(File.join(folder, 'x64')) if with_x64
    FileUtils.cp(LOADER, File.join(folder, NAME))
    FileUtils.cp(FAKE_MODULE, File.join(folder, MODULE_NAME)) if with_module
    File.join(folder, NAME)
  end

  def test_starts_the_module_beside_it_from_the_x64_folder_and_restores_the_working_folder
    before = Dir.pwd
    path = install('ok', with_module: true)
    require path
    assert_equal 1, $limnex_fake_module_starts
    assert_equal File.realpath(File.join(File.dirname(path), 'x64')), File.realpath($limnex_fake_module_cwd)
    assert_equal before, Dir.pwd
    refute File.exist?(@log), 'a successful load writes no log'
  end

  def test_a_missing_module_is_logged_with_the_loaders_reason
    before = Dir.pwd
    require install('missing')
    lines = File.read(@log).lines
    assert_equal "Failed to load extension\n", lines[0]
    assert_includes lines[1], 'LimnexEx_2021_linux_x64_3_1_1.so'
    assert_equal 2, lines.size
    assert_equal before, Dir.pwd
  end

  def test_a_module_without_the_entry_is_logged_with_the_entry_and_the_loaders_reason
    path = install('no_entry')
    FileUtils.cp(NO_ENTRY_MODULE, File.join(File.dirname(path), MODULE_NAME))
    require path
    lines = File.read(@log).lines
    assert_equal "Failed to load extension\n", lines[0]
    assert_match(/\AThe extension module has no entry Init_LimnexEx_2021_linux_x64_3_1_1: .*undefined symbol/,
                 lines[1])
    assert_equal 2, lines.size
  end

  # Copies of the real module cut short keep intact ELF headers; handed to the dynamic linker, they would kill
  # the host with a bus error. Each is required by a host of its own, which must live on.
  def test_a_module_cut_short_is_refused_with_its_reason_and_the_host_goes_on
    data = File.binread(MODULE)
    table, size, count = data[0x20, 8].unpack1('Q<'), data[0x36, 2].unpack1('S<'), data[0x38, 2].unpack1('S<')
    segments = (0...count).map { |i| data[table + i * size, 56].unpack('L<L<Q<Q<Q<Q<') }
    loads_end = segments.select { |type, *| type == 1 }.map { |_, _, offset, _, _, length| offset + length }
                        .max
    # Past the loadable segments lie only debugging data and section headers, which the dynamic linker never
    # reads: the cut falls inside the segments.
    { 'cut' => data[0, loads_end / 2], 'headers_only' => data[0, table + size * count] }.each do |name, bytes|
      path = install(name)
      File.binwrite(File.join(File.dirname(path), MODULE_NAME), bytes)
      output, errors, status = Open3.capture3(RbConfig.ruby, '-e', "require ARGV[0]; print 'alive'", path,
                                              chdir: @dir)
      assert status.success?, "#{name}: #{status.inspect} #{errors}"
      assert_equal 'alive', output
      lines = File.read(@log).lines
      assert_equal "Failed to load extension\n", lines[0]
      damaged = %r{\AThe extension module .*/#{name}/#{MODULE_NAME} is damaged: a loadable segment ends at }
      assert_match damaged, lines[1]
      assert lines[1].end_with?("past the end of the file (#{bytes.size} bytes)\n"), lines[1]
    end
  end

  def test_a_second_failure_replaces_the_first
    require install('first', with_x64: false)
    require install('second')
    text = File.read(@log)
    assert_equal 1, text.scan('Failed to load extension').size
    assert_includes text, '/second/'
    refute_includes text, '/first/'
  end

  # The module sits beside the loader, and one in the root folder would do as well: neither is started when
  # the loader cannot tell its own folder.
  def test_a_loader_that_cannot_find_its_folder_writes_its_failure_and_starts_nothing
    path = install('lost', with_module: true)
    script = "require ARGV[0]; print [$limnex_fake_module_starts.inspect, Dir.pwd].join('|')"
    output, errors, status = Open3.capture3({ 'LD_PRELOAD' => NO_DLADDR }, RbConfig.ruby, '-e', script, path,
                                            chdir: @dir)
    assert status.success?, errors
    assert_equal "nil|#{File.realpath(@dir)}", output
    assert_equal ["Failed to load extension\n", "The folder of the extension loader cannot be found\n"],
                 File.read(@log).lines
  end

  def test_the_log_is_never_written_through_a_symbolic_link
    target = File.join(@dir, 'victim.txt')
    File.write(target, "keep me\n")
    File.symlink(target, @log)
    require install('linked')
    assert_equal "keep me\n", File.read(target)
  end
end
