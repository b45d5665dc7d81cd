# The main command's road, end to end: an example model rendered through every installed preset by the
# stand-in host's render job (the job scripts/render runs), and scripts/render itself. Each picture has the
# requested size, is not blank, differs from the model's own view and comes out the same when rendered
# again.
#
#   ruby acceptance.rb MODEL.json      every preset over one model
#   ruby acceptance.rb --command       scripts/render and its refusals
#
# Environment: LIMNEX_BUILD_DIR (the build), HOSTSIM_NATIVE (the stand-in's native part).
require 'minitest/autorun'
require 'open3'
require 'fileutils'
require 'tmpdir'

ROOT = File.expand_path('../..', __dir__)
BUILD = ENV.fetch('LIMNEX_BUILD_DIR')
SIM = File.join(ROOT, 'hostsim/bin/sketchup-sim')
LOADER = File.join(BUILD, 'extension/LimnexExLoader_2021_linux_x64_3_1_1.so')
PRESETS = Dir[File.join(BUILD, 'extension/presets/*.lmx')].sort
WIDTH = 480
HEIGHT = 270
MODE = ARGV.shift
require File.join(ENV.fetch('HOSTSIM_NATIVE'), 'hostsim_native.so')

module Acceptance
  # Children get a home and a temporary folder of their own, where the extension keeps its user folder,
  # settings and scratch files (other tests look for what is left in theirs), and an X server of their own,
  # so that their windows neither cover nor are covered by other tests' windows. The server picks a free
  # display itself (-displayfd), which leaves no race with other servers starting.
  def self.environment
    @environment ||= begin
      home = Dir.mktmpdir('limnex-acceptance-home')
      Minitest.after_run { FileUtils.rm_rf(home) }
      FileUtils.mkdir_p(File.join(home, 'tmp'))
      { 'HOME' => home, 'XDG_CONFIG_HOME' => File.join(home, 'config'), 'XDG_DATA_HOME' => File.join(home, 'data'),
        'XDG_CACHE_HOME' => File.join(home, 'cache'), 'TMPDIR' => File.join(home, 'tmp'),
        'DISPLAY' => ":#{x_server}" }
    end
  end

  def self.x_server
    reader, writer = IO.pipe
    pid = spawn('Xvfb', '-displayfd', writer.fileno.to_s, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp',
                writer => writer, err: File::NULL)
    writer.close
    display = reader.gets or raise 'Xvfb did not start'
    Minitest.after_run do
      Process.kill('TERM', pid)
      Process.wait(pid)
    end
    display.strip
  end

  def self.run(*command)
    Open3.capture3(environment, *command)
  end

  # [width, height, pixels as RGB bytes]
  def self.picture(path)
    w, h, channels, pixels = Hostsim::Native.read_png(path)
    rgb = channels == 3 ? pixels : pixels.bytes.each_slice(channels).flat_map { |p| p.first(3) }.pack('C*')
    [w, h, rgb]
  end

  def self.luminance_spread(rgb)
    values = rgb.bytes.each_slice(3).each_with_index.select { |_, i| (i % 7).zero? }.map { |(r, g, b), _| (r + g + b) / 3.0 }
    mean = values.sum / values.size
    Math.sqrt(values.sum { |v| (v - mean)**2 } / values.size)
  end

  def self.mean_difference(a, b)
    x = a.bytes
    y = b.bytes
    x.each_index.sum { |i| (x[i] - y[i]).abs }.to_f / x.size
  end
end

if MODE == '--command'
  class RenderCommandTest < Minitest::Test
    def test_the_default_preset_renders_the_house_and_says_where_and_how_long
      Dir.mktmpdir do |dir|
        output = File.join(dir, 'house.png')
        out, err, status = Acceptance.run(File.join(ROOT, 'scripts/render'), '--no-build', '--output', output,
                                          '--size', "#{WIDTH}x#{HEIGHT}")
        assert status.success?, "scripts/render failed: #{err}"
        assert_includes out, "Wrote #{output}"
        assert_includes out, '"Pencil 1"'
        assert_match(/install .* s, build .* s, render \d+\.\d s/, out)
        w, h, = Acceptance.picture(output)
        assert_equal [WIDTH, HEIGHT], [w, h]
      end
    end

    def test_an_unknown_preset_is_refused_with_the_list_of_installed_ones
      _, err, status = Acceptance.run(File.join(ROOT, 'scripts/render'), '--no-build', '--preset', 'No such preset')
      refute status.success?
      assert_includes err, 'no installed preset "No such preset"'
      assert_includes err, 'Pencil 1'
    end

    def test_a_damaged_project_file_fails_the_render_and_writes_nothing
      Dir.mktmpdir do |dir|
        project = File.join(dir, 'damaged.lmx')
        File.binwrite(project, File.binread(PRESETS.first).byteslice(0, 40))
        output = File.join(dir, 'out.png')
        _, err, status = Acceptance.run(File.join(ROOT, 'scripts/render'), '--no-build', '--preset', project,
                                        '--output', output, '--size', "#{WIDTH}x#{HEIGHT}")
        refute status.success?, 'a damaged project rendered'
        assert_includes err, 'failed'
        refute File.exist?(output)
        # A file already there is kept when the render fails.
        File.write(output, 'an earlier picture')
        _, _, status = Acceptance.run(File.join(ROOT, 'scripts/render'), '--no-build', '--preset', project,
                                      '--output', output, '--size', "#{WIDTH}x#{HEIGHT}")
        refute status.success?, 'a damaged project rendered'
        assert_equal 'an earlier picture', File.read(output)
      end
    end

    # An odd size is written as asked; names may start with "-".
    def test_an_odd_size_is_written_as_asked_and_names_may_start_with_a_dash
      Dir.mktmpdir do |dir|
        FileUtils.cp(PRESETS.first, File.join(dir, '-preset.lmx'))
        out, err, status = Acceptance.run(File.join(ROOT, 'scripts/render'), '--no-build', '--preset', '-preset.lmx',
                                          '--output', '-odd.png', '--size', "#{WIDTH + 1}x#{HEIGHT + 1}", chdir: dir)
        assert status.success?, "scripts/render failed: #{err}"
        output = File.join(File.realpath(dir), '-odd.png')
        assert_includes out, "Wrote #{output} (#{WIDTH + 1}x#{HEIGHT + 1}, "
        refute_includes out, 'the image is'
        w, h, = Acceptance.picture(output)
        assert_equal [WIDTH + 1, HEIGHT + 1], [w, h]
      end
    end

    # The stand-in's jobs run in order and the first failure decides the exit status, whatever follows it.
    def test_a_failed_job_fails_the_run_and_a_style_file_that_is_not_there_too
      Dir.mktmpdir do |dir|
        written = "write-image:file=#{dir}/view.png,width=64,height=64"
        _, err, status = Acceptance.run(SIM, '--job', "write-image:file=#{dir}/no/such/folder/a.png",
                                        '--job', written)
        refute status.success?, 'a failed write-image was hidden by the one after it'
        assert File.exist?(File.join(dir, 'view.png')), err
        _, err, status = Acceptance.run(SIM, '--job', "style:file=#{dir}/missing.style", '--job', written)
        refute status.success?
        assert_includes err, "cannot read the style #{dir}/missing.style"
      end
    end

    # Refusals are one line each, never a backtrace: a size out of range (from the command and from the
    # job), and an output that is a folder, which is left as it is.
    def test_refusals_are_one_line
      Dir.mktmpdir do |dir|
        folder = File.join(dir, 'folder.png')
        Dir.mkdir(folder)
        [[File.join(ROOT, 'scripts/render'), '--no-build', '--size', '20x20'],
         [File.join(ROOT, 'scripts/render'), '--no-build', '--size', "#{WIDTH}x99999999999999999999"],
         [SIM, '--extension', LOADER, '--job', "render:output=#{dir}/a.png,size=20x16001"],
         [SIM, '--extension', LOADER, '--job', "render:output=#{folder},size=#{WIDTH}x#{HEIGHT}"]].each do |command|
          _, err, status = Acceptance.run(*command)
          refute status.success?, "#{command.last} succeeded"
          lines = err.lines.grep(/\S/)
          assert_equal 1, lines.size, "#{command.last}: #{err}"
          assert_match(/\Arender: .*(outside 64 to 16000|is a folder)/, lines.first)
        end
        assert File.directory?(folder)
      end
    end
  end
else
  class PresetRenderTest < Minitest::Test
    MODEL = MODE

    # One host session renders the model's own view and every preset twice.
    def self.renders
      @renders ||= begin
        dir = Dir.mktmpdir('limnex-acceptance')
        Minitest.after_run { FileUtils.rm_rf(dir) }
        jobs = ['--job', "write-image:file=#{dir}/view.png,width=#{WIDTH},height=#{HEIGHT}"]
        2.times do |pass|
          PRESETS.each do |preset|
            jobs += ['--job', "render:project=#{preset},output=#{dir}/#{File.basename(preset, '.lmx')}.#{pass}.png," \
                              "size=#{WIDTH}x#{HEIGHT}"]
          end
        end
        _, err, status = Acceptance.run(SIM, '--extension', LOADER, *jobs, MODEL)
        { dir: dir, status: status, err: err }
      end
    end

    def test_every_installed_preset_renders_the_model
      refute_empty PRESETS
      renders = self.class.renders
      assert renders[:status].success?, "the host failed: #{renders[:err]}"
      _, _, view = Acceptance.picture(File.join(renders[:dir], 'view.png'))
      PRESETS.each do |preset|
        name = File.basename(preset, '.lmx')
        w, h, first = Acceptance.picture(File.join(renders[:dir], "#{name}.0.png"))
        assert_equal [WIDTH, HEIGHT], [w, h], "#{name}: size"
        assert_operator Acceptance.luminance_spread(first), :>, 6.0, "#{name}: the picture is blank"
        assert_operator Acceptance.mean_difference(first, view), :>, 3.0, "#{name}: the picture is the view itself"
        _, _, second = Acceptance.picture(File.join(renders[:dir], "#{name}.1.png"))
        assert first == second, "#{name}: a second render differs from the first"
      end
    end
  end
end
